// The settings window: update choice, interval and start-up check box.
#include "Unit4.h"

#include "FormFrame.h"
#include "WindowHost.h"
#include "WindowLook.h"

TForm4::TForm4(WindowHost& host, QWidget* parent)
    : QWidget(parent), host_(host) {
    setupUi(this);
    applyWindowFonts(this);
    setUpSizeableWindow(this, QPoint(806, 398), QSize(196, 231),
                        QColor(255, 251, 240));
}
