// A large feed reply through the account window, beside a bare field that fetches the same reply
// and shows it the plain way (the request and the insertion on the user-interface thread, in one
// piece). From the click on "XML" until the memo holds the reply and has been painted: prints
// either that time or the longest stall of the event loop meanwhile, in milliseconds, first.
//
//   feed_stall account|bare ADDRESS time|stall
//
// ADDRESS is the service's base address; the feed address made from it must serve the reply.
#include "Cp1251.h"
#include "FeedAddress.h"
#include "Memo.h"
#include "NullHost.h"
#include "TIdHTTP.h"
#include "Unit2.h"
#include "WindowLook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

void setUpLikeMemo1(QPlainTextEdit& edit) {
    edit.resize(185, 89);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: feed_stall account|bare ADDRESS time|stall\n", stderr);
        return 2;
    }
    const bool account = std::strcmp(argv[1], "account") == 0;
    const bool printStall = std::strcmp(argv[3], "stall") == 0;
    QApplication app(argc, argv);
    applyWindowLook(app);

    Settings settings;
    settings.serviceBaseAddress = QString::fromLatin1(argv[2]);
    settings.accountLogin = QStringLiteral("bench");
    settings.passwordDigest = QStringLiteral("0123456789abcdef0123456789abcdef");
    NullHost host([](const std::exception& failure) {
        std::fprintf(stderr, "feed_stall: %s\n", failure.what());
        std::exit(1);
    });
    web::TIdHTTP client;
    TForm2 form(host, settings, client);
    QPlainTextEdit bare;
    setUpLikeMemo1(bare);
    if (account)
        form.show();
    else
        bare.show();

    qint64 longest = 0;
    qint64 total = 0;
    qint64 shownCharacters = 0;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longest = std::max(longest, sinceTick.restart()); });
    QTimer::singleShot(300, [&] {
        ticker.start(1);
        sinceTick.start();
        clock.start();
        if (account) {
            form.findChild<QPushButton*>(QStringLiteral("Button3"))->click();
            Memo& memo = *form.findChild<Memo*>(QStringLiteral("Memo1"));
            memo.repaint();
            shownCharacters = memo.document()->characterCount();
        } else {
            const std::string reply = client.Get(text::feedAddress(
                settings.serviceBaseAddress, settings.accountLogin, settings.passwordDigest));
            bare.moveCursor(QTextCursor::End);
            bare.insertPlainText(text::cp1251::decode(reply) + QStringLiteral("\r\n"));
            bare.ensureCursorVisible();
            bare.repaint();
            shownCharacters = bare.document()->characterCount();
        }
        total = clock.elapsed();
        longest = std::max(longest, sinceTick.elapsed());
        QCoreApplication::exit(0);
    });
    const int code = QApplication::exec();
    std::printf("%lld ms (%s), %lld characters shown\n",
                static_cast<long long>(printStall ? longest : total),
                printStall ? "longest stall" : "until shown",
                static_cast<long long>(shownCharacters));
    return code;
}
