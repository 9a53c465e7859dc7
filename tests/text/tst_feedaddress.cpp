// The feed address: the login's Windows-1251 bytes percent-encoded, everything else as it is.
#include "FeedAddress.h"

#include <QByteArray>
#include <QTest>

// Checks the login's encoding alone first, then the whole address built around it. The login is
// free text placed inside a query string, so a character with a meaning there must be escaped or
// it would change the address. The server address, the keys and their order are expected exactly
// as written.
class TestFeedAddress : public QObject {
    Q_OBJECT

private slots:
    // Each Windows-1251 byte is escaped by itself: и is 0xE8 there and gives %E8, where UTF-8
    // would give %D0%B8. Only letters, digits and the four marks of the first row pass unescaped.
    void encodesTheLogin_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QByteArray>("encoded");
        struct Case {
            const char* name;
            const char16_t* login;
            const char* encoded;
        };
        const Case cases[] = {
            {"letters, digits and -._~ as they are", u"Agent-7._~z", "Agent-7._~z"},
            {"Cyrillic as its Windows-1251 bytes", u"иван", "%E8%E2%E0%ED"},
            {"capital Cyrillic and ё", u"ЁжИк", "%A8%E6%C8%EA"},
            {"a number sign cannot cut the address", u"me#x", "me%23x"},
            {"a space cannot end the request line", u"me HTTP/1.0", "me%20HTTP%2F1.0"},
            {"an ampersand cannot add a key", u"me&bpass=0", "me%26bpass%3D0"},
            {"a plus stays a plus", u"a+b", "a%2Bb"},
            {"percent and question mark", u"50%?", "50%25%3F"},
            {"empty", u"", ""},
        };
        for (const Case& c : cases)
            QTest::newRow(c.name) << QString::fromUtf16(c.login) << QByteArray(c.encoded);
    }
    void encodesTheLogin() {
        QFETCH(QString, login);
        // QTEST fetches the "encoded" column itself, so only the login needs a QFETCH.
        QTEST(QByteArray::fromStdString(text::percentEncodedLogin(login)), "encoded");
    }

    // The login goes in as text and must come out escaped, in the same form as in the rows above.
    void buildsTheAddress() {
        QCOMPARE(
            QByteArray::fromStdString(text::feedAddress(u"http://127.0.0.1:8080"_qs, u"иван"_qs,
                                                        u"0123456789abcdef0123456789abcdef"_qs)),
            QByteArray("http://127.0.0.1:8080/agent.php?cf=main&blogin=%E8%E2%E0%ED"
                       "&bpass=0123456789abcdef0123456789abcdef&rnd=121"));
        // Null strings leave their values empty, but both keys must stay in place.
        QCOMPARE(QByteArray::fromStdString(text::feedAddress(u"http://h"_qs, QString(), QString())),
                 QByteArray("http://h/agent.php?cf=main&blogin=&bpass=&rnd=121"));
    }
};

QTEST_APPLESS_MAIN(TestFeedAddress)
#include "tst_feedaddress.moc"
