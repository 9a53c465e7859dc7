// How the shell's tests make a shown window active: Qt's offscreen platform has no window manager
// to do it when asked, so the window is made the application's active window directly.
#pragma once

#include <QApplication>
#include <QWidget>

inline void activateWithoutWindowManager(QWidget& window) {
    window.activateWindow();
    QApplication::setActiveWindow(&window);
}
