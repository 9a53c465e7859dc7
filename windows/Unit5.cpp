// The add-ons window: the MD5 digest of a text from the outside digest page.
#include "Unit5.h"

#include "FormFrame.h"
#include "WindowHost.h"
#include "WindowLook.h"

TForm5::TForm5(WindowHost& host, const Settings& settings, QWidget* parent)
    : QWidget(parent), host_(host), settings_(settings) {
    setupUi(this);
    applyWindowFonts(this);
    setUpSizeableWindow(this, QPoint(597, 240), QSize(663, 640),
                        palette().color(QPalette::Button));
}
