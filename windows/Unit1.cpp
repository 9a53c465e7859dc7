// The login window: banner, the two fields, the connection check, the registration link and the
// menu.
#include "Unit1.h"

#include "AccessibleRoles.h"
#include "BusyCursor.h"
#include "ButtonKeys.h"
#include "OffThreadWait.h"
#include "WindowColours.h"
#include "WindowHost.h"
#include "WindowLook.h"

#include <QDesktopServices>
#include <QLayout>
#include <QMenuBar>
#include <QShortcut>
#include <QUrl>

namespace {
const char* const kNoConnection = "Соединение с интернетом отсутствует";
} // namespace

TForm1::TForm1(WindowHost& host, const Settings& settings, QWidget* parent)
    : QMainWindow(parent), host_(host), settings_(settings) {
    installAccessibleRoles();
    setupUi(this);
    applyWindowFonts(this);
    letEnterClickButtons(this);
    setCentralWidget(client);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(360, 420);
    keepColoursReadable(this, ClientColour::system(QPalette::Window));

    // F10 opens the menu, as Alt does; the items themselves keep no shortcut keys.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this,
            [this] { MainMenu1->setActiveAction(N1->menuAction()); });

    if (!settings_.digestPageAddress.isEmpty()) {
        N7 = new QAction(QStringLiteral("Дополнения"), this);
        N7->setObjectName(QStringLiteral("N7"));
        const QList<QAction*> items = N1->actions();
        N1->insertAction(items.value(items.indexOf(N6) + 1), N7);
        host_.connectCommand(N7, &QAction::triggered, this, &TForm1::N7Click);
    }

    host_.connectCommand(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    host_.connectCommand(StaticText2, &ClickableLabel::clicked, this, &TForm1::StaticText2Click);
    host_.connectCommand(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    host_.connectCommand(N2, &QAction::triggered, this, &TForm1::N2Click);
    host_.connectCommand(N6, &QAction::triggered, this, &TForm1::N6Click);
    host_.connectEndCommand(N4, &QAction::triggered, this, &TForm1::N4Click);
}

void TForm1::BitBtn1Click() {
    std::string address;
    {
        const BusyCursor busy;
        // The host-name call and the lookup run off the user-interface thread, which keeps the
        // windows alive meanwhile.
        address = runOffThread([this] { return TcpClient1.localAddress(); });
    }
    if (address == "127.0.0.1")
        host_.simpleMessage(QString::fromUtf8(kNoConnection));
}

void TForm1::StaticText2Click() {
    // The browser is started without waiting for it; a failure to start one passes silently.
    QDesktopServices::openUrl(
        QUrl(settings_.serviceBaseAddress + QStringLiteral("/index.php?cf=reg-newr&ref=k3vo")));
}

void TForm1::Button1Click() {
    host_.showForm(FormId::Account);
}
void TForm1::N2Click() {
    host_.showForm(FormId::Settings);
}
void TForm1::N6Click() {
    host_.showForm(FormId::Author);
}
void TForm1::N4Click() {
    host_.endProgram();
}
void TForm1::N7Click() {
    host_.showForm(FormId::Addons);
}
