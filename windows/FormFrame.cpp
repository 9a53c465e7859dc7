// Shared set-up of the sizeable windows.
#include "FormFrame.h"

#include "AccessibleRoles.h"

#include <QWidget>

void setUpSizeableWindow(QWidget* window, QPoint outerTopLeft, QSize wholeWindow,
                         const QColor& clientColour) {
    installAccessibleRoles();
    window->setWindowFlags(Qt::Window);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, clientColour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->resize(wholeWindow - kSizeableFrameExtra);
    window->move(outerTopLeft);
}
