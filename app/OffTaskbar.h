// The program's one taskbar entry: every window but the login window, and every box, is kept off
// the taskbar. On X11 through the window manager's skip-taskbar state (posix/OffTaskbar.cpp);
// Wayland has no such state, so there every window has its own entry. On Windows through owned
// windows (win32/OffTaskbar.cpp): a window with an owner has no taskbar button.
#pragma once

class QWidget;

// Keeps the window off the taskbar from now on, whenever it is shown. The windows keep their own
// stacking among themselves: none is held above another.
void keepOffTaskbar(QWidget* window);
// The same for a box, which on Windows also stays above the window it belongs to (when there is
// one: the window that was active when the box opened).
void keepBoxOffTaskbar(QWidget* box, QWidget* belongsTo);
