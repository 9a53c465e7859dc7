// Shared set-up of the sizeable windows.
#include "FormFrame.h"

#include "AccessibleRoles.h"

#include <QWidget>

// Registers accessible roles, then gives the window its flags, colours, size and position.
void setUpSizeableWindow(QWidget* window, QPoint outerTopLeft, QSize wholeWindow,
                         ClientColour clientColour) {
    installAccessibleRoles();
    window->setWindowFlags(Qt::Window);
    window->setAutoFillBackground(true);
    keepColoursReadable(window, clientColour);
    // resize() excludes the frame while move() includes it, so a 400 by 300 window gets a 392 by
    // 273 client area.
    window->resize(wholeWindow - kSizeableFrameExtra);
    window->move(outerTopLeft);
}
