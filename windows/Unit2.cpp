// The account window: statistics captions, the home-page and settings buttons, the agent feed
// and the way out.
#include "Unit2.h"

#include "BusyCursor.h"
#include "ButtonKeys.h"
#include "Cp1251.h"
#include "FormFrame.h"
#include "OffThreadWait.h"
#include "WindowHost.h"
#include "WindowLook.h"

#include <QDesktopServices>
#include <QPixmap>
#include <QUrl>

TForm2::TForm2(WindowHost& host, const Settings& settings, TIdHTTP& feedClient, QWidget* parent)
    : QWidget(parent), host_(host), settings_(settings), feedClient_(feedClient) {
    setupUi(this);
    applyWindowFonts(this);
    letEnterClickButtons(this);
    setUpSizeableWindow(this, QPoint(539, 348), QSize(663, 418), palette().color(QPalette::Light));

    host_.connectCommand(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    host_.connectCommand(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    host_.connectCommand(Button4, &QPushButton::clicked, this, &TForm2::Button4Click);
    host_.connectCommand(Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
}

void TForm2::showEvent(QShowEvent* event) {
    // The banner is decoded when the window is first shown rather than at start-up, while the
    // window is still hidden: a megabyte less before the login window appears.
    if (fon->pixmap().isNull())
        fon->setPixmap(pictureForScreen(QPixmap(QStringLiteral(":/banners/account.jpg"))));
    QWidget::showEvent(event);
}

void TForm2::Button1Click() {
    // The browser is started without waiting for it; a failure to start one passes silently.
    QDesktopServices::openUrl(QUrl(settings_.serviceBaseAddress + QStringLiteral("/")));
}

void TForm2::Button2Click() {
    host_.showForm(FormId::Settings);
}

void TForm2::Button4Click() {
    host_.endProgram();
}

void TForm2::Button3Click() {
    const BusyCursor busy;
    // The settings go into the address as they are; the password digest is never shown.
    const QString address = settings_.serviceBaseAddress +
                            QStringLiteral("/agent.php?cf=main&blogin=") + settings_.accountLogin +
                            QStringLiteral("&bpass=") + settings_.passwordDigest +
                            QStringLiteral("&rnd=121");
    const std::string wireAddress = cp1251::encode(address);
    // The request runs off the user-interface thread, which keeps the windows alive meanwhile.
    const std::string reply = runOffThread([&] { return feedClient_.Get(wireAddress); });
    Memo1->addLine(reply);
}
