// The add-ons window: its layout table and frame, the keys around Button1, and the digest
// command against a stand-in shell and a scripted digest page on 127.0.0.1.
#include "FakeHost.h"
#include "LayoutCheck.h"
#include "ScriptedServer.h"
#include "Unit5.h"
#include "WindowFrames.h"
#include "WindowLook.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using namespace scripted;
using namespace std::chrono_literals;

// Checks TForm5 from its controls down to the bytes it sends. Pressing Button1 posts the text of
// Edit1 to the address in Settings; the text taken from the reply lands in Edit2, while a failure
// adds a message to the host's errors and leaves Edit2 alone. For the network tests a
// ScriptedServer plays one list of steps per expected connection, and Fixture ties host, settings
// and window together. The server must exist before the Fixture, which needs its URL, and tests
// wait for finished connections before they read what was received.
const QColor kRed(255, 0, 0);

// Passing the size keeps zero bytes and other binary data intact. Comparing as QByteArray also
// lets QCOMPARE print both sides when they differ.
QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

// The form post the digest command sends to http://127.0.0.1:port/ for this body.
std::string expectedPost(std::uint16_t port, const std::string& body) {
    // Tests compare the whole request with this string, so header order, spelling and line ends
    // all count. Content-Length is the number of body bytes after escaping, not the number of
    // characters typed.
    return "POST / HTTP/1.0\r\n"
           "Connection: keep-alive\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(body.size()) +
           "\r\n"
           "Host: 127.0.0.1:" +
           std::to_string(port) +
           "\r\n"
           "Accept: text/html, */*\r\n"
           "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
           "\r\n" +
           body;
}

// The second text area is there to show that the digest comes from the first one: a window that
// took the last, or joined them, would put "not this one" into Edit2.
std::string digestPage(std::string_view digest) {
    return "<html>\r\n<head><title>MD5</title></head>\r\n<body>\r\n"
           "<form method=\"post\" action=\"/\">\r\n"
           "<textarea name=\"md5-hash\" rows=\"1\" cols=\"40\" readonly>" +
           std::string(digest) +
           "</textarea>\r\n"
           "<textarea name=\"notes\">not this one</textarea>\r\n"
           "</form>\r\n</body>\r\n</html>\r\n";
}

// The add-ons window on a stand-in shell, with its digest page at `address`.
struct Fixture {
    // The members, the form included, are already built when this body runs, so the address is set
    // after the window exists. That works because the form reads the settings at each press rather
    // than at construction.
    explicit Fixture(const std::string& address) {
        settings.digestPageAddress = QString::fromStdString(address);
    }
    QLineEdit* edit1() { return form.findChild<QLineEdit*>("Edit1"); }
    QLineEdit* edit2() { return form.findChild<QLineEdit*>("Edit2"); }
    // click() works without showing the window. The tests read the outcome as soon as it returns,
    // so the whole exchange has to be finished within the click.
    void pressButton1() { form.findChild<QPushButton*>("Button1")->click(); }

    // Order matters: the form is built from the host and the settings, so it must be declared
    // after both. It is then also destroyed before them.
    FakeHost host;
    Settings settings;
    TForm5 form{host, settings};
};

} // namespace

class TestUnit5 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyWindowLook(*qApp)); }

    void layout_data() {
        // Label1 is the only row with a colour of its own; the empty last braces leave that field
        // at its default.
        const ControlRow rows[] = {
            {"Label1", "QLabel", {120, 32, 164, 24}, "Для дополнений", {19, true, false}, kRed},
            {"Edit1", "QLineEdit", {216, 160, 121, 21}, "", {}, {}},
            {"Edit2", "QLineEdit", {216, 200, 121, 21}, "", {}, {}},
            {"Button1", "QPushButton", {424, 200, 75, 25}, "Button1", {}, {}},
        };
        addControlRows(rows);
    }
    void layout() {
        QFETCH(ControlRow, row);
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        checkControl(&form, row);
    }

    void headingFitsItsLabel() {
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        // An empty result means no overflow; otherwise the text becomes the failure message.
        const QByteArray overflow = labelOverflow(*form.findChild<QLabel*>("Label1"));
        QVERIFY2(overflow.isEmpty(), overflow.constData());
    }

    void frame() {
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        QVERIFY(!form.isVisible());
        form.show();
        // Lets pending layout and show events run, so that sizes and scroll bars are settled
        // before they are checked.
        QApplication::processEvents();
        checkFrame(form);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(form.palette().color(QPalette::Window), qApp->palette().color(QPalette::Button));
        QVERIFY(form.autoFillBackground());

        const auto* scroll = form.findChild<QScrollArea*>("scrollArea");
        // The content keeps this fixed size whatever the window does, so 300 by 200 below is too
        // small both ways and brings up both bars.
        QCOMPARE(scroll->widget()->size(), QSize(655, 613));
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        form.resize(300, 200);
        QApplication::processEvents();
        QVERIFY(scroll->horizontalScrollBar()->isVisible());
        QVERIFY(scroll->verticalScrollBar()->isVisible());
    }

    void tabOrderStartsAtButton1() {
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        // Button1 comes first although it is not the topmost control, and so it also has the focus
        // when the window becomes active.
        QCOMPARE(tabStops(&form), (QStringList{"Button1", "Edit1", "Edit2"}));
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.findChild<QWidget*>("Button1"));
    }

    // Without a digest page every press of Button1 fails, so a failure shows a press.
    void enterAndEscapeDoNotPressButton1_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::newRow("Enter in Edit1") << "Edit1" << int(Qt::Key_Return);
        QTest::newRow("keypad Enter in Edit1") << "Edit1" << int(Qt::Key_Enter);
        QTest::newRow("Escape in Edit1") << "Edit1" << int(Qt::Key_Escape);
        QTest::newRow("Enter in Edit2") << "Edit2" << int(Qt::Key_Return);
        QTest::newRow("Escape on Button1") << "Button1" << int(Qt::Key_Escape);
    }
    void enterAndEscapeDoNotPressButton1() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* target = form.findChild<QWidget*>(focus);
        // The key goes to the named control, as it would from a user working there. A default or
        // auto-default button could be pressed by Enter from an edit field, which the checks below
        // rule out as well.
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        QVERIFY2(host.errors.isEmpty(), qPrintable(host.errors.join('|')));
        auto* button = form.findChild<QPushButton*>("Button1");
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        // Space on the focused button does press it.
        button->setFocus();
        // This press proves the method: it raises the error count from 0 to 1, so the empty list
        // above really means that the earlier key pressed nothing.
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(host.errors.size(), 1);
    }

    void noDigestPageIsAClearFailure() {
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        auto* edit1 = form.findChild<QLineEdit*>("Edit1");
        auto* edit2 = form.findChild<QLineEdit*>("Edit2");
        edit1->setText(QStringLiteral("abc"));
        edit2->setText(QStringLiteral("earlier"));
        form.findChild<QPushButton*>("Button1")->click();
        QCOMPARE(host.errors.size(), 1);
        // The message must name the setting that is missing, and the next check looks for the
        // Russian words for "not set".
        QVERIFY2(host.errors.front().contains(QLatin1String("KVILON_DIGEST_URL")),
                 qPrintable(host.errors.front()));
        QVERIFY(host.errors.front().contains(QStringLiteral("не задан")));
        QCOMPARE(edit1->text(), QStringLiteral("abc"));
        QCOMPARE(edit2->text(), QStringLiteral("earlier"));
        // Override cursors are application-wide and stack up, so one left behind by a failure
        // would stay on after the command and reach later tests.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void editFieldsHaveNoLengthLimit() {
        FakeHost host;
        Settings settings;
        TForm5 form(host, settings);
        // A QLineEdit holds 32767 characters by default and cuts longer text, so 100000 characters
        // survive only if the form raises the limit on both fields.
        const QString longText(100000, QLatin1Char('x'));
        for (const char* name : {"Edit1", "Edit2"}) {
            auto* edit = form.findChild<QLineEdit*>(name);
            edit->setText(longText);
            QCOMPARE(edit->text().size(), longText.size());
        }
    }

    void postsTheTextAsAFormOnTheWire_data() {
        // "text" is what the user types, "body" the exact bytes that must follow the headers. Only
        // the typed value is escaped; the field names keep their hyphens, and the body ends with a
        // trailing "&".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("abc") << "abc"
                             << QByteArray("md5-calculate-hash-plaintext=abc"
                                           "&md5-calculate-hash=Calculate+md5+hash&");
        QTest::newRow("empty") << ""
                               << QByteArray("md5-calculate-hash-plaintext="
                                             "&md5-calculate-hash=Calculate+md5+hash&");
        // Each Cyrillic letter becomes one Windows-1251 byte and so one escape: "П" is %CF here,
        // where UTF-8 would give two. The space turns into "+".
        QTest::newRow("Cyrillic as Windows-1251 escapes")
            << "Привет мир"
            << QByteArray("md5-calculate-hash-plaintext=%CF%F0%E8%E2%E5%F2+%EC%E8%F0"
                          "&md5-calculate-hash=Calculate+md5+hash&");
        QTest::newRow("spaces kept, no trimming")
            << "  a b "
            << QByteArray("md5-calculate-hash-plaintext=++a+b+"
                          "&md5-calculate-hash=Calculate+md5+hash&");
        // The characters "-", "_", "." and "*" are escaped too, though many form encoders leave
        // them bare, so swapping in a standard encoder would change the bytes sent.
        QTest::newRow("form syntax escaped")
            << "a-b_c.d=e&f+g%h*"
            << QByteArray("md5-calculate-hash-plaintext=a%2Db%5Fc%2Ed%3De%26f%2Bg%25h%2A"
                          "&md5-calculate-hash=Calculate+md5+hash&");
        // The replacement happens before escaping, so the check mark turns into "?" and is then
        // sent as %3F.
        QTest::newRow("character outside Windows-1251 as \"?\"")
            << "a\u2713b"
            << QByteArray("md5-calculate-hash-plaintext=a%3Fb"
                          "&md5-calculate-hash=Calculate+md5+hash&");
    }
    void postsTheTextAsAFormOnTheWire() {
        QFETCH(QString, text);
        QFETCH(QByteArray, body);
        ScriptedServer server({{readRequest(), send(okReply(digestPage("d")))}});
        Fixture window(server.url("/"));
        window.edit1()->setText(text);
        window.pressButton1();
        QVERIFY2(window.host.errors.isEmpty(), qPrintable(window.host.errors.join('|')));
        // Without this wait the request could be read before the server has finished recording it.
        QVERIFY(server.waitForFinishedConnections(1));
        QCOMPARE(bytes(server.received(0)), bytes(expectedPost(server.port(), body.toStdString())));
        // Encoding works on a copy of the text; the field keeps what was typed, even characters
        // that went out as "?".
        QCOMPARE(window.edit1()->text(), text);
    }

    void bodyLengthsOfTheExamples() {
        ScriptedServer server({{readRequest(), send(okReply(digestPage("1")))},
                               {readRequest(), send(okReply(digestPage("2")))}});
        Fixture window(server.url("/"));
        window.edit1()->setText(QStringLiteral("abc"));
        window.pressButton1();
        window.edit1()->clear();
        window.pressButton1();
        QVERIFY(server.waitForFinishedConnections(2));
        // The first field name with its "=" takes 29 bytes and the fixed tail 39, so "abc" gives
        // 29 + 3 + 39 = 71 and an empty field 68.
        QVERIFY(server.received(0).find("\r\nContent-Length: 71\r\n") != std::string::npos);
        QVERIFY(server.received(1).find("\r\nContent-Length: 68\r\n") != std::string::npos);
    }

    void pageFillsEdit2WithTheDigest_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("digest");
        QTest::newRow("digest page")
            << bytes(okReply(digestPage("900150983cd24fb0d6963f7d28e17f72")))
            << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("Windows-1251 text in the text area")
            << bytes(okReply(digestPage("\xCF\xF0\xE8\xE2\xE5\xF2")) /* Привет */) << "Привет";
        // Each LF arrives as CR LF, and the line break right after the opening tag is kept, where
        // an HTML parser would drop it.
        QTest::newRow("LF line ends inside the text area")
            << bytes(okReply("<textarea>\nab\ncd</textarea>")) << "\r\nab\r\ncd";
        // With no text area the page's plain text is used, tags removed, and this is not an error.
        QTest::newRow("page without a text area")
            << bytes(okReply("<p>no digest</p>")) << "no digest";
        // An empty page counts as success, so it clears the "earlier" text instead of leaving it.
        QTest::newRow("empty reply") << bytes(okReply("")) << "";
        // The chunk sizes are hexadecimal: c covers the 12 bytes of "<textarea>ab" and 7 covers
        // "c</text". The split falls inside the value, and the closing tag is never completed, yet
        // the result must be just "abc".
        QTest::newRow("chunked reply")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "c\r\n<textarea>ab\r\n7\r\nc</text\r\n0\r\n\r\n")
            << "abc";
        // There is no Content-Length here, so only the closing of the connection marks the end of
        // the body.
        QTest::newRow("reply read until the server closes")
            << QByteArray("HTTP/1.0 200 OK\r\n\r\n<textarea>d41d8cd98f00b204e9800998ecf8427e"
                          "</textarea>")
            << "d41d8cd98f00b204e9800998ecf8427e";
    }
    void pageFillsEdit2WithTheDigest() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, digest);
        ScriptedServer server({{readRequest(), send(reply.toStdString())}});
        Fixture window(server.url("/"));
        window.edit1()->setText(QStringLiteral("abc"));
        // The old value shows that the reply replaces the field's text rather than adding to it.
        window.edit2()->setText(QStringLiteral("earlier"));
        window.pressButton1();
        QVERIFY2(window.host.errors.isEmpty(), qPrintable(window.host.errors.join('|')));
        QCOMPARE(window.edit2()->text(), digest);
        // setText leaves the cursor at the end, so it has to be moved back; a digest wider than
        // the field then shows its beginning.
        QCOMPARE(window.edit2()->cursorPosition(), 0);
        QCOMPARE(window.edit1()->text(), QStringLiteral("abc"));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Each post closes the connection the previous reply left open and connects anew.
    void twoPostsInARowTravelOnTwoFreshConnections() {
        // The reply offers to keep the connection open, which gives the window the chance to reuse
        // it. Two connections with one request each show that it does not.
        const std::string keepAlive = "Connection: keep-alive\r\n";
        ScriptedServer server(
            {{readRequest(), send(okReply(digestPage("first"), keepAlive)), awaitClose()},
             {readRequest(), send(okReply(digestPage("second"), keepAlive))}});
        Fixture window(server.url("/"));
        window.edit1()->setText(QStringLiteral("one"));
        window.pressButton1();
        QCOMPARE(window.edit2()->text(), QStringLiteral("first"));
        window.edit1()->setText(QStringLiteral("two"));
        window.pressButton1();
        QCOMPARE(window.edit2()->text(), QStringLiteral("second"));
        QVERIFY2(window.host.errors.isEmpty(), qPrintable(window.host.errors.join('|')));
        QVERIFY(server.waitForFinishedConnections(2));
        QCOMPARE(server.connectionCount(), size_t(2));
        const std::string fixed = "&md5-calculate-hash=Calculate+md5+hash&";
        QCOMPARE(bytes(server.received(0)),
                 bytes(expectedPost(server.port(), "md5-calculate-hash-plaintext=one" + fixed)));
        QCOMPARE(bytes(server.received(1)),
                 bytes(expectedPost(server.port(), "md5-calculate-hash-plaintext=two" + fixed)));
    }

    void failureLeavesEdit2Unchanged_data() {
        QTest::addColumn<int>("port"); // 0: the scripted server
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        // Nothing listens on this port, so the connection attempt itself fails. The scripted
        // server still exists in this row but must see no connection.
        QTest::newRow("connection refused") << int(ScriptedServer::refusedPort()) << QByteArray()
                                            << "Socket Error # 10061\r\nConnection refused.";
        // Following the redirect would mean connecting to port 1 and failing there with another
        // message, so the 302 status line shows that the window stopped at the first reply.
        QTest::newRow("302 is not followed")
            << 0
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\n"
                          "Content-Length: 0\r\n\r\n")
            << "HTTP/1.1 302 Found";
        // The body holds a text area on purpose, 27 bytes with the final line feed: its "wrong"
        // must not reach Edit2, because the status is judged before the page is used.
        QTest::newRow("404 with a text area in its page")
            << 0
            << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 27\r\n\r\n"
                          "<textarea>wrong</textarea>\n")
            << "HTTP/1.1 404 Not Found";
        // The server reads the request and sends nothing, so the closed connection itself must be
        // reported as a failure.
        QTest::newRow("server closes without a reply")
            << 0 << QByteArray() << "Connection Closed Gracefully.";
    }
    void failureLeavesEdit2Unchanged() {
        QFETCH(int, port);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        ScriptedServer server({{readRequest(), send(reply.toStdString())}});
        const std::string address =
            port == 0 ? server.url("/") : "http://127.0.0.1:" + std::to_string(port) + "/";
        Fixture window(address);
        window.edit1()->setText(QStringLiteral("abc"));
        window.edit2()->setText(QStringLiteral("earlier"));
        window.pressButton1();
        // Comparing the whole list checks the exact wording and also that one press reports one
        // error, not several.
        QCOMPARE(window.host.errors, QStringList{message});
        QCOMPARE(window.edit2()->text(), QStringLiteral("earlier"));
        QCOMPARE(window.edit1()->text(), QStringLiteral("abc"));
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(server.connectionCount(), size_t(port == 0 ? 1 : 0));
    }

    void silentPageFailsWithinTheLimit() {
        ScriptedServer server({{readRequest(), stall(3000ms)}});
        Fixture window(server.url("/"));
        // Must be set before the press. The 200 ms idle limit runs out well before the server's
        // 3000 ms stall ends.
        window.form.IdHTTP1.limits().idle = 200ms;
        window.edit2()->setText(QStringLiteral("earlier"));
        window.pressButton1();
        QCOMPARE(window.host.errors.size(), 1);
        QCOMPARE(window.edit2()->text(), QStringLiteral("earlier"));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The address is read at each press: once it is gone, nothing more goes out.
    void noDigestPageSendsNothing() {
        // The second script would answer a stray post, which would then show up as a second
        // connection and as "second" in Edit2.
        ScriptedServer server({{readRequest(), send(okReply(digestPage("first")))},
                               {readRequest(), send(okReply(digestPage("second")))}});
        Fixture window(server.url("/"));
        window.pressButton1();
        QCOMPARE(window.edit2()->text(), QStringLiteral("first"));
        // Changes the very Settings object the form was built with, so the next press sees the
        // empty address without a new window.
        window.settings.digestPageAddress.clear();
        window.pressButton1();
        QCOMPARE(window.host.errors.size(), 1);
        QVERIFY(window.host.errors.front().contains(QLatin1String("KVILON_DIGEST_URL")));
        QCOMPARE(window.edit2()->text(), QStringLiteral("first"));
        // Only the first press has a connection to wait for; the count after it must still be one.
        QVERIFY(server.waitForFinishedConnections(1));
        QCOMPARE(server.connectionCount(), size_t(1));
    }
};

// This test program has its own main() and application object, so palette and override cursor are
// not shared with the settings window's tests.
QTEST_MAIN(TestUnit5)
#include "tst_unit5.moc"
