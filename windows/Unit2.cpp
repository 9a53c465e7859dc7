// The account window: statistics captions, the home-page and settings buttons, the agent feed
// and the way out.
#include "Unit2.h"

#include "BusyCursor.h"
#include "ButtonKeys.h"
#include "FeedAddress.h"
#include "FormFrame.h"
#include "KeyringDigest.h"
#include "OffThreadWait.h"
#include "WindowHost.h"
#include "WindowLook.h"
#include "Wipe.h"

#include <QDesktopServices>
#include <QPixmap>
#include <QUrl>

TForm2::TForm2(WindowHost& host, const Settings& settings, web::TIdHTTP& feedClient,
               QWidget* parent)
    : QWidget(parent), host_(host), settings_(settings), feedClient_(feedClient) {
    setupUi(this);
    applyWindowFonts(this);
    letEnterClickButtons(this);
    setUpSizeableWindow(this, QPoint(539, 348), QSize(663, 418),
                        ClientColour::system(QPalette::Light));

    host_.connectCommand(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    host_.connectCommand(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    host_.connectEndCommand(Button4, &QPushButton::clicked, this, &TForm2::Button4Click);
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
    // The login goes percent-encoded, so that no login can change the request; the password
    // digest is never shown, and the address holding it is wiped once sent. Waiting for the
    // digest from the keyring and the request itself run off the user-interface thread, which
    // keeps the windows alive meanwhile.
    std::string reply = runOffThread([this] {
        std::string address;
        const core::WipedOnExit wipedAddress(address);
        {
            QString digest = feedDigest(settings_);
            const core::WipedOnExit wipedDigest(digest);
            address =
                text::feedAddress(settings_.serviceBaseAddress, settings_.accountLogin, digest);
        }
        return feedClient_.Get(address);
    });
    Memo1->addLineReleasing(reply);
}
