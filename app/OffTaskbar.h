// The program's one taskbar entry: every window but the login window, and every box, is kept off
// the taskbar. On X11 through the window manager's skip-taskbar state; elsewhere it does nothing
// (Wayland has no such state: there every window has its own entry).
#pragma once

class QWidget;

// Keeps the window off the taskbar from now on, whenever it is shown.
void keepOffTaskbar(QWidget* window);
