// The four settings from the environment: defaults, accepted values and refused ones.
#include "SettingsFromEnvironment.h"

#include <QMap>
#include <QTest>

namespace {

using Environment = QMap<QString, QByteArray>;

EnvironmentLookup lookupIn(const Environment& environment) {
    return [environment](const char* name) -> std::optional<QByteArray> {
        const auto found = environment.find(QString::fromLatin1(name));
        if (found == environment.end())
            return std::nullopt;
        return *found;
    };
}

const QByteArray kDigest = "5f4dcc3b5aa765d61d8327deb882cf99";

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void defaults() {
        const Settings settings = readSettings(lookupIn({}));
        QCOMPARE(settings.serviceBaseAddress, QStringLiteral("http://www.kvilon.ru"));
        QCOMPARE(settings.accountLogin, QString());
        QCOMPARE(settings.passwordDigest, QString());
        QCOMPARE(settings.digestPageAddress, QString());
    }

    void accepted_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("service on a port") << "KVILON_SERVICE_URL" << QByteArray("http://127.0.0.1:8080");
        QTest::newRow("service, upper-case scheme") << "KVILON_SERVICE_URL" << QByteArray("HTTP://Kvilon.example");
        QTest::newRow("Cyrillic login") << "KVILON_LOGIN" << QByteArray("пользователь");
        QTest::newRow("digest") << "KVILON_PASSWORD_MD5" << kDigest;
        QTest::newRow("empty digest") << "KVILON_PASSWORD_MD5" << QByteArray();
        QTest::newRow("digest page") << "KVILON_DIGEST_URL" << QByteArray("http://digest.example/");
        QTest::newRow("empty digest page") << "KVILON_DIGEST_URL" << QByteArray();
    }
    void accepted() {
        QFETCH(QString, variable);
        QFETCH(QByteArray, value);
        const Settings settings = readSettings(lookupIn({{variable, value}}));
        const QString read = variable == "KVILON_SERVICE_URL"    ? settings.serviceBaseAddress
                             : variable == "KVILON_LOGIN"        ? settings.accountLogin
                             : variable == "KVILON_PASSWORD_MD5" ? settings.passwordDigest
                                                                 : settings.digestPageAddress;
        QCOMPARE(read, QString::fromUtf8(value));
    }

    // Each refusal names the variable and never shows the value it was given.
    void refused_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("service not http") << "KVILON_SERVICE_URL" << QByteArray("https://kvilon.example");
        QTest::newRow("service empty") << "KVILON_SERVICE_URL" << QByteArray("");
        QTest::newRow("service ends in /") << "KVILON_SERVICE_URL" << QByteArray("http://kvilon.example/");
        QTest::newRow("service with CR LF") << "KVILON_SERVICE_URL" << QByteArray("http://a\r\nX-Evil: 1");
        QTest::newRow("login with LF") << "KVILON_LOGIN" << QByteArray("me\nHost: other");
        QTest::newRow("login with tab") << "KVILON_LOGIN" << QByteArray("me\tyou");
        QTest::newRow("login with DEL") << "KVILON_LOGIN" << QByteArray("me\x7f");
        QTest::newRow("digest upper case") << "KVILON_PASSWORD_MD5" << kDigest.toUpper();
        QTest::newRow("digest too short") << "KVILON_PASSWORD_MD5" << kDigest.left(31);
        QTest::newRow("digest too long") << "KVILON_PASSWORD_MD5" << kDigest + "0";
        QTest::newRow("digest not hex") << "KVILON_PASSWORD_MD5" << QByteArray(32, 'g');
        QTest::newRow("digest with CR") << "KVILON_PASSWORD_MD5" << kDigest.left(31) + "\r";
        QTest::newRow("digest page not http") << "KVILON_DIGEST_URL" << QByteArray("ftp://digest.example/");
        QTest::newRow("digest page with NUL-like control") << "KVILON_DIGEST_URL" << QByteArray("http://d\x01/");
    }
    void refused() {
        QFETCH(QString, variable);
        QFETCH(QByteArray, value);
        try {
            readSettings(lookupIn({{variable, value}}));
            QFAIL("the value was accepted");
        } catch (const ESettingsError& failure) {
            QVERIFY2(failure.message().startsWith(variable + ": "), qPrintable(failure.message()));
            if (!value.isEmpty())
                QVERIFY2(!failure.message().contains(QString::fromUtf8(value)),
                         qPrintable(failure.message()));
            if (variable == "KVILON_PASSWORD_MD5")
                QVERIFY(!failure.message().contains(QString::fromUtf8(value.left(8))));
        }
    }
};

QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
