// The account window: statistics captions, the memo and the agent feed.
#include "Unit2.h"

#include "FormFrame.h"
#include "WindowHost.h"
#include "WindowLook.h"

TForm2::TForm2(WindowHost& host, const Settings& settings, TIdHTTP& feedClient, QWidget* parent)
    : QWidget(parent), host_(host), settings_(settings), feedClient_(feedClient) {
    setupUi(this);
    applyWindowFonts(this);
    setUpSizeableWindow(this, QPoint(539, 348), QSize(663, 418),
                        palette().color(QPalette::Light));
}
