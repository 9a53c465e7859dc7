// The author window: who made the program and how to reach him.
#include "Unit3.h"

#include "FormFrame.h"
#include "WindowHost.h"
#include "WindowLook.h"

TForm3::TForm3(WindowHost& host, QWidget* parent)
    : QWidget(parent), host_(host) {
    setupUi(this);
    applyWindowFonts(this);
    setUpSizeableWindow(this, QPoint(232, 459), QSize(705, 440),
                        palette().color(QPalette::Button));
}
