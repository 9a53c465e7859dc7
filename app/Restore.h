// Bringing a minimised window back. show() leaves a minimised window minimised, and every window
// but the login window, and every box, has no taskbar entry: nothing else on screen leads back.
#pragma once

class QWidget;

// Brings a shown window back from minimised to the state it had before, normal or maximised;
// does nothing to a window that is not minimised. Leaving the minimised state maps the window
// again, which the window manager takes as the request to restore it (ICCCM 4.1.4).
void bringBackFromMinimised(QWidget& window);
