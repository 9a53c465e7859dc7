// Bringing a minimised window back.
#include "Restore.h"

#include <QWidget>

void bringBackFromMinimised(QWidget& window) {
    if (window.isVisible() && (window.windowState() & Qt::WindowMinimized))
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}
