// The account window: its layout table and frame, where each command leads, and the agent feed
// against a scripted server on 127.0.0.1.
#include "BrowserRecorder.h"
#include "FakeHost.h"
#include "KeyringCalls.h"
#include "KeyringDigest.h"
#include "LayoutCheck.h"
#include "Memo.h"
#include "OffThreadWait.h"
#include "ScriptedServer.h"
#include "Unit2.h"
#include "WindowFrames.h"
#include "WindowLook.h"
#include "Worker.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QUrl>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::string_literals;
using namespace std::chrono_literals;

using scripted::okReply;
using scripted::readRequest;
using scripted::ScriptedServer;
using scripted::send;

namespace {

// Made of digits and lower-case letters alone, so it passes through percent-encoding unchanged and
// the expected queries below can append it as it stands.
constexpr char kDigest[] = "0123456789abcdef0123456789abcdef";

// The settings of an account whose service is at `base`.
Settings accountSettings(const std::string& base, const QString& login = u"agent7"_s) {
    Settings settings;
    settings.serviceBaseAddress = QString::fromStdString(base);
    settings.accountLogin = login;
    settings.passwordDigest = QString::fromLatin1(kDigest);
    return settings;
}

// The account window alone, with a stand-in shell and a client of its own for IdHTTP2.
struct AccountWindow {
    // The window gets its own copy of the settings, so a test has to finish editing them first. A
    // KeyringDigest is held by shared pointer, so the test and the window still work on the same
    // one.
    explicit AccountWindow(Settings settings = {}) : settings(std::move(settings)) {}
    // Activating the form as well as showing it gives it the keyboard focus, which the focus
    // checks and the typed keys depend on.
    void show() {
        form.show();
        form.activateWindow();
        QApplication::setActiveWindow(&form);
    }
    Memo& memo() { return *form.findChild<Memo*>(u"Memo1"_s); }
    // The click runs the button's handler before it returns, so a test can check the results on
    // the next line. It works on a window that was not shown, but the name must belong to a
    // button, because the lookup result is used unchecked.
    void click(const char* button) {
        form.findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
    }

    // The order of these members matters: the form takes references to the three above it, so they
    // are built before it and destroyed after it.
    FakeHost host;
    Settings settings;
    web::TIdHTTP client;
    TForm2 form{host, settings, client};
};

} // namespace

// Qt Test runs the private slots in order and calls a test once for each row of the slot with the
// same name plus _data. The tests build their own window and server, so no memo text or connection
// carries over from one to the next.
class TestUnit2 : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. If the look cannot be applied the whole run stops here, since
    // the fonts, sizes and colours compared later come from it.
    void initTestCase() { QVERIFY(applyWindowLook(*qApp)); }

    void layout_data() {
        // Rows go by name and stored order, not by place on the screen: Label4 at y 240 sits above
        // Label3 at y 264. The geometry is x, y, width, height.
        const ControlRow rows[] = {
            {"fon", "QLabel", {-3, 0, 657, 161}, "", {}, {}},
            {"Label1", "QLabel", {24, 192, 171, 13}, "Количество оплачиваемых писем", {}, {}},
            {"Label2", "QLabel", {24, 216, 170, 13}, "Количество сайтов для серфинга", {}, {}},
            {"Label3", "QLabel", {24, 264, 118, 13}, "Количество рефералов", {}, {}},
            {"Label4", "QLabel", {24, 240, 193, 13}, "Количество сайтов для автосерфинга", {}, {}},
            {"Label5", "QLabel", {24, 312, 136, 13}, "Ставок на бирже кредитов", {}, {}},
            {"Label7", "QLabel", {24, 288, 200, 13}, "Новых сообщений по внутренней почте", {}, {}},
            {"Button1", "QPushButton", {536, 312, 75, 25}, "В аккаунт", {}, {}},
            {"Button2", "QPushButton", {392, 312, 75, 25}, "Настройки", {}, {}},
            {"Memo1", "QPlainTextEdit", {248, 168, 185, 89}, "", {}, {}},
            {"Button3", "QPushButton", {296, 272, 75, 25}, "XML", {}, {}},
            {"Button4", "QPushButton", {16, 336, 75, 25}, "Выход", {}, {}},
        };
        addControlRows(rows);
    }
    void layout() {
        QFETCH(ControlRow, row);
        AccountWindow window;
        // The form is not shown, so this checks what its constructor set up, before any event has
        // been handled.
        checkControl(&window.form, row);
    }

    void frame() {
        AccountWindow window;
        window.show();
        QWidget& form = window.form;
        checkFrame(form);
        // A failed check inside checkFrame returns from that helper alone, so the test has to look
        // for the failure and stop itself.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(form.palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Light)); // button highlight
        QVERIFY(form.autoFillBackground());

        // The picture is 1515 pixels wide and the label 657, so the label shows just the picture's
        // left part. Scaling would squeeze the whole picture in, and another alignment would show
        // a different part of it.
        const auto* banner = form.findChild<QLabel*>(u"fon"_s);
        QCOMPARE(banner->pixmap().size(), QSize(1515, 160));
        QVERIFY(!banner->hasScaledContents());
        QCOMPARE(banner->alignment(), Qt::AlignLeft | Qt::AlignTop);

        // Graphic controls first, then the memo and the buttons above them, in stored order.
        QStringList order;
        // Qt keeps sibling widgets in stacking order, the later ones on top, so this list is the
        // order in which they cover one another. An added or missing child, widget or not, also
        // fails the comparison.
        for (const QObject* child : form.findChild<QWidget*>(u"content"_s)->children())
            order << child->objectName();
        QCOMPARE(order, (QStringList{u"fon"_s, u"Label1"_s, u"Label2"_s, u"Label3"_s, u"Label4"_s,
                                     u"Label5"_s, u"Label7"_s, u"Button1"_s, u"Button2"_s,
                                     u"Memo1"_s, u"Button3"_s, u"Button4"_s}));

        // With wrapping at the widget's width, a long line stays readable although both scroll
        // bars are off. Tab has to leave the memo rather than insert a character, or the tab order
        // would end here.
        Memo& memo = window.memo();
        QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(memo.tabChangesFocus());
        QVERIFY(!memo.isReadOnly());
        QCOMPARE(memo.frameShadow(), QFrame::Sunken);
    }

    void scrollBarsAppearWhenTheWindowIsSmallerThanItsControls() {
        AccountWindow window;
        window.show();
        auto* area = window.form.findChild<QScrollArea*>(u"scrollArea"_s);
        // Showing the window lays it out through the event loop, so the scroll bars settle a
        // little later and the check is repeated until they do.
        QTRY_VERIFY(!area->horizontalScrollBar()->isVisible() &&
                    !area->verticalScrollBar()->isVisible());
        // 300 by 200 is too small both ways: Button1 ends at x 536 + 75 = 611 and Button4 at y 336
        // + 25 = 361. The memo must keep its size, which shows that the controls are scrolled and
        // not squeezed.
        window.form.resize(300, 200);
        QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
        QVERIFY(area->verticalScrollBar()->isVisible());
        QCOMPARE(window.memo().size(), QSize(185, 89));
    }

    void tabOrder() {
        AccountWindow window;
        // The tab order follows the stored order of the controls with the labels left out, so the
        // memo comes between Button2 and Button3.
        QCOMPARE(tabStops(&window.form),
                 (QStringList{u"Button1"_s, u"Button2"_s, u"Memo1"_s, u"Button3"_s, u"Button4"_s}));
        window.show();
        // The focus arrives with the window's activation, which may take some turns of the event
        // loop, hence the retry.
        QTRY_COMPARE(QApplication::focusWidget(),
                     window.form.findChild<QWidget*>(u"Button1"_s)); // the first tab stop
    }

    void commands_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("shownForm"); // -1: none
        QTest::addColumn<int>("endRequests");
        QTest::newRow("Настройки shows the settings window")
            << u"Button2"_s << int(FormId::Settings) << 0;
        QTest::newRow("Выход ends the program") << u"Button4"_s << -1 << 1;
    }
    void commands() {
        QFETCH(QString, button);
        QFETCH(int, shownForm);
        QFETCH(int, endRequests);
        AccountWindow window;
        // The temporary byte array lives until the end of this statement, which is long enough
        // because click() is done with the pointer by then.
        window.click(button.toLatin1().constData());
        // The size is compared before front() is read, since front() on an empty list is
        // undefined. For Button4 the list must be empty and the end request counted once.
        QCOMPARE(window.host.shown.size(), shownForm < 0 ? 0 : 1);
        if (shownForm >= 0)
            QCOMPARE(int(window.host.shown.front()), shownForm);
        QCOMPARE(window.host.endRequests, endRequests);
        QVERIFY(window.host.errors.isEmpty());
    }

    void accountButtonOpensTheHomePageOnEveryClick() {
        BrowserRecorder recorder;
        Settings settings;
        // The address is given without a final slash and expected with one. QUrl treats the two as
        // different, so this also checks that the window adds the slash.
        settings.serviceBaseAddress = u"http://svc.test"_s;
        AccountWindow window(settings);
        window.click("Button1");
        window.click("Button1");
        const QUrl home(u"http://svc.test/"_s);
        // Two entries show that the second click is neither ignored nor merged with the first.
        QCOMPARE(recorder.urls, (QList<QUrl>{home, home}));
        QVERIFY(window.host.errors.isEmpty());
        QVERIFY(window.host.shown.isEmpty());
    }

    void hidingAndShowingKeepsTheMemo() {
        AccountWindow window;
        window.show();
        window.memo().setFocus();
        QTest::keyClicks(&window.memo(), u"typed"_s);
        // The last line already holds "typed", so addLine puts a line break before the new text
        // and none after it. On an empty last line the text goes there and the break follows, as
        // in "ok\r\n" further down.
        window.memo().addLine("reply");
        window.form.resize(500, 300);
        window.form.hide();
        window.show();
        QCOMPARE(window.memo().memoText(), u"typed\r\nreply"_s);
        QCOMPARE(window.form.size(), QSize(500, 300));
    }

    // The feed request on the wire, from the three settings.
    void feedRequestOnTheWire_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("Latin login")
            << u"agent7"_s << QString::fromLatin1(kDigest) << "blogin=agent7&bpass="_ba + kDigest;
        // Windows-1251 has one byte for each of the four letters, C2 E0 F1 FF, so four escapes are
        // expected. UTF-8 would give eight.
        QTest::newRow("Cyrillic login goes as its Windows-1251 bytes, percent-encoded")
            << u"Вася"_s << QString::fromLatin1(kDigest)
            << "blogin=%C2%E0%F1%FF&bpass="_ba + kDigest;
        // Sent as it is, the number sign would begin a fragment, and bpass and rnd after it would
        // be lost.
        QTest::newRow("a number sign cannot cut the query")
            << u"me#x"_s << QString::fromLatin1(kDigest) << "blogin=me%23x&bpass="_ba + kDigest;
        // The request line is split at spaces, so a bare one would end the address early. The
        // slash is escaped as well, as %2F.
        QTest::newRow("a space cannot break the request line")
            << u"me HTTP/1.0"_s << QString::fromLatin1(kDigest)
            << "blogin=me%20HTTP%2F1.0&bpass="_ba + kDigest;
        QTest::newRow("an ampersand cannot add a second bpass")
            << u"me&bpass=0"_s << QString::fromLatin1(kDigest)
            << "blogin=me%26bpass%3D0&bpass="_ba + kDigest;
        // Empty values still send both names, so the query keeps its shape.
        QTest::newRow("empty settings") << QString() << QString() << "blogin=&bpass="_ba;
    }
    void feedRequestOnTheWire() {
        QFETCH(QString, login);
        QFETCH(QString, digest);
        QFETCH(QByteArray, query);
        // The outer list holds one script for each connection the server accepts, and the inner
        // list holds the steps played on that connection.
        ScriptedServer server({{readRequest(), send(okReply("ok"))}});
        Settings settings = accountSettings(server.url(""), login);
        settings.passwordDigest = digest;
        AccountWindow window(settings);
        window.show();
        window.click("Button3");
        QCOMPARE(window.host.errors, QStringList());
        // The request is compared byte for byte, so a header that is added, dropped or moved fails
        // here. The port is part of Host because it is not the default one, and it is read from
        // the server since it differs between runs.
        QCOMPARE(QByteArray::fromStdString(server.requests(0).at(0)),
                 "GET /agent.php?cf=main&"_ba + query +
                     "&rnd=121 HTTP/1.1\r\n"
                     "Content-Type: text/html\r\n"
                     "Host: 127.0.0.1:"_ba +
                     QByteArray::number(server.port()) +
                     "\r\n"
                     "Accept: text/html, */*\r\n"
                     "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                     "\r\n"_ba);
        QCOMPARE(window.memo().memoText(), u"ok\r\n"_s);
        // A null override cursor means that whatever cursor was set during the request has been
        // taken back.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void twoClicksAddTwoRepliesOverOneConnection() {
        // Both exchanges are in a single script, so the client has to keep the connection open
        // after the first reply and use it again.
        ScriptedServer server(
            {{readRequest(), send(okReply("first")), readRequest(), send(okReply("second"))}});
        AccountWindow window(accountSettings(server.url("")));
        window.show();
        // The captions are taken before and after the clicks to show that the replies go to the
        // memo and leave the labels alone.
        const QStringList captions = [&] {
            QStringList texts;
            for (const QLabel* label : window.form.findChildren<QLabel*>())
                texts << label->text();
            return texts;
        }();
        window.click("Button3");
        window.click("Button3");
        QCOMPARE(window.host.errors, QStringList());
        QCOMPARE(server.connectionCount(), size_t(1));
        const std::vector<std::string> requests = server.requests(0);
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(requests.at(1), requests.at(0)); // rnd is 121 both times
        QCOMPARE(window.memo().memoText(), u"first\r\nsecond\r\n"_s);
        QStringList captionsAfter;
        for (const QLabel* label : window.form.findChildren<QLabel*>())
            captionsAfter << label->text();
        QCOMPARE(captionsAfter, captions);
    }

    // The keyring's digest is read beside the window; when a read gives none (locked, no
    // answer), the next feed request asks again, and the request after an unlock carries it.
    void keyringDigestIsAskedForAgainAfterNone() {
        // Each script ends after one reply, so the second request comes on a new connection. That
        // is why the requests are collected below with allRequests() and not from connection 0.
        ScriptedServer server(
            {{readRequest(), send(okReply("first"))}, {readRequest(), send(okReply("second"))}});
        Settings settings = accountSettings(server.url(""));
        // With no digest in the settings, the window has to turn to the keyring.
        settings.passwordDigest.clear();
        // Atomic because the reader counts on the keyring's thread while the test reads the number
        // on its own.
        std::atomic<int> reads{0};
        QStringList notes;
        settings.keyringDigest = std::make_shared<KeyringDigest>(
            [&reads]() -> QString {
                // The first read fails as a locked keyring would. The feed still goes out, with an
                // empty bpass, and the message reaches the notes and not the error box.
                if (++reads == 1)
                    throw ECommandError(u"связка ключей заперта"_s);
                return QString::fromLatin1(kDigest);
            },
            std::chrono::seconds(5), [&notes](const QString& note) { notes << note; });
        AccountWindow window(settings);
        window.show();
        window.click("Button3");
        window.click("Button3");
        QCOMPARE(window.host.errors, QStringList());
        const std::vector<std::string> requests = server.allRequests();
        QCOMPARE(requests.size(), size_t(2));
        // The space after rnd=121 closes the address, so the prefix check also shows that nothing
        // follows it in the query.
        QVERIFY(requests.at(0).starts_with("GET /agent.php?cf=main&blogin=agent7&bpass=&rnd=121 "));
        QVERIFY(requests.at(1).starts_with("GET /agent.php?cf=main&blogin=agent7&bpass="s +
                                           kDigest + "&rnd=121 "));
        // Two reads for two clicks: the failure was not kept as an answer, and the second request
        // needed one read, not several.
        QCOMPARE(reads.load(), 2);
        QCOMPARE(notes, QStringList{u"связка ключей заперта"_s});
        QCOMPARE(settings.keyringDigest->peek(), QString::fromLatin1(kDigest));
    }

    // The keyring is read on the keyring's own long-lived thread, never on a thread that ends
    // afterwards nor on the window's: the read started beside the windows, or the one the feed
    // asks for; a feed that comes while the start-up read runs waits for that read, not for a
    // second one.
    void keyringIsReadOnTheKeyringsThread_data() {
        QTest::addColumn<bool>("readAtStartUp");
        QTest::newRow("read started beside the windows") << true;
        QTest::newRow("read asked for by the feed") << false;
    }
    void keyringIsReadOnTheKeyringsThread() {
        QFETCH(bool, readAtStartUp);
        ScriptedServer server({{readRequest(), send(okReply("first"))}});
        Settings settings = accountSettings(server.url(""));
        settings.passwordDigest.clear();
        std::mutex mutex;
        std::vector<std::thread::id> readers;
        settings.keyringDigest = std::make_shared<KeyringDigest>(
            [&]() -> QString {
                // The delay keeps a start-up read running when the click comes, so the feed really
                // has to wait for it. With an instant read the digest could be there already and
                // the row would prove nothing about waiting.
                std::this_thread::sleep_for(100ms);
                // The list is filled on the keyring's thread and compared on the test's, so both
                // take the mutex.
                const std::lock_guard lock(mutex);
                readers.push_back(std::this_thread::get_id());
                return QString::fromLatin1(kDigest);
            },
            std::chrono::seconds(5), nullptr);
        AccountWindow window(settings);
        window.show();
        if (readAtStartUp)
            settings.keyringDigest->startReading();
        window.click("Button3");
        QCOMPARE(window.host.errors, QStringList());
        QVERIFY(server.allRequests().at(0).starts_with(
            "GET /agent.php?cf=main&blogin=agent7&bpass="s + kDigest + "&rnd=121 "));
        // The keyring's thread is asked for its own id while it is still running. The result is
        // empty if it does not answer within five seconds, so it is tested before it is used.
        const std::optional<std::thread::id> keyringThread = core::callWithin(
            settings::keyringThread(), 5s, [] { return std::this_thread::get_id(); });
        QVERIFY(keyringThread && *keyringThread != std::this_thread::get_id());
        const std::lock_guard lock(mutex);
        // Comparing with a list of one id checks two things at once: the read happened on that
        // thread, and it happened once.
        QCOMPARE(readers, std::vector<std::thread::id>{*keyringThread});
    }

    void windows1251ReplyIsShownInCyrillic() {
        // The body is raw Windows-1251, where CF is П and B9 is №. A hex escape in a literal runs
        // on through any following hex digits, so the characters right after these runs must not
        // be hex digits.
        ScriptedServer server(
            {{readRequest(), send(okReply("\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0!\r\n\xb9 1"))}});
        AccountWindow window(accountSettings(server.url("")));
        window.show();
        window.click("Button3");
        QCOMPARE(window.memo().memoText(), u"Привет, мир!\r\n№ 1\r\n"_s);
        // The CR LF inside the reply must become one paragraph break, with no stray CR left at the
        // end of the first line.
        QCOMPARE(window.memo().document()->firstBlock().text(), u"Привет, мир!"_s);
    }

    // A failed request shows its message and leaves the memo as it was.
    void failedRequestLeavesTheMemo_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("404") << false << u"HTTP/1.1 404 Not Found"_s;
        // 10061 is the Windows number for a refused connection, and it is expected in the message
        // whatever system the test runs on.
        QTest::newRow("refused connection")
            << true << u"Socket Error # 10061\r\nConnection refused."_s;
    }
    void failedRequestLeavesTheMemo() {
        QFETCH(bool, refused);
        QFETCH(QString, message);
        // The refused row does not contact this server. In the 404 row the box shows the status
        // line, not the nine-byte body.
        ScriptedServer server(
            {{readRequest(),
              send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot found")}});
        const std::string base =
            refused ? "http://127.0.0.1:" + std::to_string(ScriptedServer::refusedPort())
                    : server.url("");
        AccountWindow window(accountSettings(base));
        window.show();
        // The memo gets both an added line and typed text, so a failed request that cleared it or
        // rewrote either part would be noticed.
        window.memo().addLine("earlier");
        window.memo().setFocus();
        QTest::keyClicks(&window.memo(), u"typed"_s);
        const QString before = window.memo().memoText();

        window.click("Button3");
        QCOMPARE(window.host.errors, QStringList{message});
        QCOMPARE(window.memo().memoText(), before);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The digest travels in the request's address, so a message that quoted the address would
        // show it on the screen.
        QVERIFY(!window.host.errors.front().contains(QString::fromLatin1(kDigest)));
    }

    // A feed past the client's body limit fails at once: the box names the limit, nothing of it
    // reaches the memo, and the next click works as usual.
    void replyOverTheBodyLimitLeavesTheMemo_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("piece"); // sent again and again after the head
        // A piece is 65536 bytes, hexadecimal 10000, which is the chunk size written in the
        // chunked row. The two have to change together.
        const QByteArray piece(64 * 1024, 'a');
        QTest::newRow("endless, read to the close")
            << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << piece;
        QTest::newRow("endless, chunked")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
            << "10000\r\n" + piece + "\r\n";
        // 100000000 is more than 64 MiB, which is 67108864, so the header alone is enough to
        // refuse this reply.
        QTest::newRow("Content-Length over the limit")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n") << piece;
    }
    void replyOverTheBodyLimitLeavesTheMemo() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, piece);
        // 2000 pieces of 64 KiB make 125 MiB, while the limit is reached after 1024 of them. The
        // good reply has a connection of its own, because the first one is left with an unread
        // body and cannot carry another request.
        ScriptedServer server({{readRequest(), send(head.toStdString()),
                                scripted::sendRepeated(piece.toStdString(), 2000)},
                               {readRequest(), send(okReply("next"))}});
        AccountWindow window(accountSettings(server.url("")));
        window.show();
        window.memo().addLine("earlier");
        const QString before = window.memo().memoText();

        window.click("Button3");
        QCOMPARE(window.host.errors, QStringList{u"Reply body too large (the limit is 64 MiB)"_s});
        QCOMPARE(window.memo().memoText(), before);
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        window.click("Button3");
        // Still one error, the one from the first click, so the second click added none.
        QCOMPARE(window.host.errors.size(), 1);
        QCOMPARE(window.memo().memoText(), before + u"next\r\n"_s);
    }

    // Large replies are added without the window becoming unusable (their speed is measured by
    // bench/memo_append).
    void largeReplyKeepsTheWindowUsable_data() {
        QTest::addColumn<QByteArray>("body");
        // The loop stops at the first size of a million bytes or more. The Cyrillic word is in
        // Windows-1251, one byte for each letter, so the body's size in bytes is also its length
        // in the memo.
        QByteArray lines;
        for (int i = 0; lines.size() < 1'000'000; ++i)
            lines += "<item n=\"" + QByteArray::number(i) +
                     "\">\xf1\xee\xee\xe1\xf9\xe5\xed\xe8\xe5</item>\r\n";
        QTest::newRow("1 MB of CR LF lines") << lines;
        // The opposite case: the whole reply is one paragraph, which the memo has to wrap as a
        // single piece.
        QByteArray oneLine;
        while (oneLine.size() < 10'000'000)
            oneLine += "alpha \xe1\xe5\xf2\xe0 gamma ";
        QTest::newRow("10 MB without a line break") << oneLine;
    }
    void largeReplyKeepsTheWindowUsable() {
        QFETCH(QByteArray, body);
        // The server waits for the second request only a few seconds; on a loaded machine (or
        // under the sanitizers) showing the large reply can take longer, and the client then
        // asks again on a new connection.
        ScriptedServer server({{readRequest(), send(okReply(body.toStdString())), readRequest(),
                                send(okReply("next"))},
                               {readRequest(), send(okReply("next"))}});
        AccountWindow window(accountSettings(server.url("")));
        window.show();
        window.click("Button3");
        QCOMPARE(window.host.errors, QStringList());
        Memo& memo = window.memo();
        // The reply gets one CR LF of its own, even in the first row, where the body already ends
        // with one.
        QCOMPARE(memo.memoText().size(), body.size() + 2);
        // The cursor must be inside the visible part, which shows that the memo has scrolled to
        // the end of the new text.
        QVERIFY(memo.viewport()->rect().contains(memo.cursorRect()));

        // The user can still type, and the next reply goes below.
        memo.setFocus();
        QTest::keyClicks(&memo, u"typed"_s);
        window.click("Button3");
        QVERIFY(memo.memoText().endsWith(u"\r\ntyped\r\nnext"_s));
        // The parts are the first reply with its CR LF, "typed" (5), a CR LF (2) and "next" (4).
        // Nothing follows "next", because the last line was not empty when it was added.
        QCOMPARE(memo.memoText().size(), body.size() + 2 + 5 + 2 + 4);
    }
};

QTEST_MAIN(TestUnit2)
#include "tst_unit2.moc"
