// The settings file's own INI rules: what a text reads as, what an edit leaves of it, and the
// write that replaces the file in one step.
#include "SettingsFile.h"
#include "SettingsSources.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// key=value or key!problem-start, one per entry.
QStringList entriesOf(const QByteArray& text) {
    QStringList read;
    for (const settings::SettingsFileEntry& entry :
         settings::parseSettingsText(text, QStringLiteral("F")))
        read << (entry.problem.isEmpty() ? entry.key + "=" + entry.value
                                         : entry.key + "!" + entry.problem.left(12));
    return read;
}

QByteArray nested(int depth) {
    return "x = " + QByteArray("@Variant(").repeated(depth) + QByteArray(")").repeated(depth) +
           "\nlogin = me\n";
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void reads_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("entries");
        const QString comma = QStringLiteral("значение с з");
        const QString stored = QStringLiteral("значение вид");
        QTest::newRow("empty") << QByteArray() << QStringList{};
        QTest::newRow("spaces around key and value")
            << QByteArray("  login  =  me  \n") << QStringList{"login=me"};
        QTest::newRow("no spaces, no final line end")
            << QByteArray("login=me") << QStringList{"login=me"};
        QTest::newRow("CR LF and lone CR line ends")
            << QByteArray("login=a\r\nservice_url=http://x\rdigest_url=\r\n")
            << QStringList{"login=a", "service_url=http://x", "digest_url="};
        QTest::newRow("comments and blank lines")
            << QByteArray("; one\n# two\n\n   ;three = 3\nlogin = me ; trailing\n")
            << QStringList{"login=me"};
        QTest::newRow("[General] is no section; others prefix their keys")
            << QByteArray("[General]\nlogin=a\n[Other]\nlogin=b\n[general]\nx=c\n")
            << QStringList{"login=a", "Other/login=b", "x=c"};
        QTest::newRow("quotes keep commas, semicolons, hashes and spaces")
            << QByteArray("login = \" a,b;c#d \"\n") << QStringList{"login= a,b;c#d "};
        QTest::newRow("quoted part beside plain text")
            << QByteArray("login = ab\"c,d\"ef\n") << QStringList{"login=abc,def"};
        QTest::newRow("escapes") << QByteArray("login = \"a\\\"b\\\\c\\n\\t\\x41\\101\\x7f\\0\"\n")
                                 << QStringList{QStringLiteral("login=a\"b\\c\n\tAA") +
                                                QChar(0x7F) + QChar(0)};
        QTest::newRow("hash inside a plain value")
            << QByteArray("digest_url = http://d.example/#x\n")
            << QStringList{"digest_url=http://d.example/#x"};
        QTest::newRow("unquoted comma is a list")
            << QByteArray("login = a,b\n") << QStringList{"login!" + comma};
        QTest::newRow("line without =") << QByteArray("login\n") << QStringList{"login="};
        QTest::newRow("line with an empty key") << QByteArray("= me\n") << QStringList{};
        QTest::newRow("unterminated quote runs to the line end")
            << QByteArray("login = \"a;b\nx=1\n") << QStringList{"login=a;b", "x=1"};
        QTest::newRow("Cyrillic and a byte-order mark")
            << QByteArray("\xEF\xBB\xBFlogin = иван\n") << QStringList{"login=иван"};
        QTest::newRow("a key twice: both, the last counts")
            << QByteArray("login=a\nlogin=b\n") << QStringList{"login=a", "login=b"};
        QTest::newRow("stored Qt types are refused")
            << QByteArray("a = @ByteArray(me)\nb = @Variant(\\0\\0)\nc = @Invalid()\nd = @@x\n")
            << QStringList{"a!" + stored, "b!" + stored, "c!" + stored, "d=@@x"};
        QTest::newRow("30,000 levels of @Variant(")
            << nested(30000) << QStringList{"x!" + stored, "login=me"};
    }
    void reads() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, entries);
        QCOMPARE(entriesOf(text), entries);
    }

    void refusesText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("Windows-1251 bytes")
            << QByteArray("login = \xE8\xE2\xE0\xED\n")
            << QStringLiteral("F: файл настроек записан не в кодировке UTF-8");
        QTest::newRow("a lone continuation byte")
            << QByteArray("login = a\x80\n") << QStringLiteral("F: файл настроек записан не");
        QTest::newRow("one byte more than 1 MiB")
            << QByteArray(settings::kSettingsFileLimit + 1, ';')
            << QStringLiteral("F: файл настроек больше");
    }
    void refusesText() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        try {
            settings::parseSettingsText(text, QStringLiteral("F"));
            QFAIL("the text was read");
        } catch (const settings::ESettingsError& failure) {
            QVERIFY2(failure.message().startsWith(message), qPrintable(failure.message()));
        }
    }

    void acceptsExactlyTheLimit() {
        QByteArray text = "login = me\n";
        text += QByteArray(settings::kSettingsFileLimit - text.size(), ';');
        QCOMPARE(entriesOf(text), QStringList{"login=me"});
    }

    // Every value, however awkward, reads back as it was written.
    void valuesRoundTrip_data() {
        QTest::addColumn<QString>("value");
        for (const char* value :
             {"", "me", "a,b", "a;b", " lead", "trail ", "q\"uote", "back\\slash", "@Variant(x)",
              "@@", "http://d.example/?a=1&b=2#x", "иван"})
            QTest::newRow(value) << QString::fromUtf8(value);
        QTest::newRow("control characters") << QStringLiteral("a\nb\tc\x01"
                                                              "7\x7f");
    }
    void valuesRoundTrip() {
        QFETCH(QString, value);
        const QByteArray text = settings::editedSettingsText("", {{"login", value}});
        const QList<settings::SettingsFileEntry> entries = settings::parseSettingsText(text, "F");
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].problem, QString());
        QCOMPARE(entries[0].value, value);
    }

    void edits_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray example =
            "; The service's address.\n;service_url = http://www.kvilon.ru\n\n"
            "; Your login.\n;login = your-login\n";
        QTest::newRow("empty file") << QByteArray() << QByteArray("login = me\n");
        QTest::newRow("replaced in place, comments kept")
            << QByteArray("; mine\nlogin = old ; note\nx = 1\n")
            << QByteArray("; mine\nlogin = me\nx = 1\n");
        QTest::newRow("after its commented example")
            << example
            << QByteArray("; The service's address.\n;service_url = http://www.kvilon.ru\n\n"
                          "; Your login.\n;login = your-login\nlogin = me\n");
        QTest::newRow("missing key at the end of the top keys, not in another section")
            << QByteArray("x = 1\n\n[Other]\nlogin = b\n")
            << QByteArray("x = 1\nlogin = me\n\n[Other]\nlogin = b\n");
        QTest::newRow("only another section: at the start")
            << QByteArray("[Other]\nlogin = b\n") << QByteArray("login = me\n[Other]\nlogin = b\n");
        QTest::newRow("inside [General]")
            << QByteArray("[General]\nx=1\n[Other]\ny=2\n")
            << QByteArray("[General]\nx=1\nlogin = me\n[Other]\ny=2\n");
        QTest::newRow("CR LF kept, last line without an end")
            << QByteArray("x=1\r\ny=2") << QByteArray("x=1\r\ny=2\r\nlogin = me\r\n");
        QTest::newRow("a key written twice: both rewritten")
            << QByteArray("login=a\nlogin=b\n") << QByteArray("login = me\nlogin = me\n");
        QTest::newRow("an empty section name is [General]")
            << QByteArray("[Other]\nx=1\n[]\ny=2\n")
            << QByteArray("[Other]\nx=1\n[]\ny=2\nlogin = me\n");
        QTest::newRow("byte-order mark kept")
            << QByteArray("\xEF\xBB\xBFx=1\n") << QByteArray("\xEF\xBB\xBFx=1\nlogin = me\n");
        QTest::newRow("a second byte-order mark is part of the first key")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFlogin=a\n")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFlogin=a\nlogin = me\n");
    }
    void edits() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QCOMPARE(settings::editedSettingsText(before, {{"login", "me"}}), after);
    }

    void writesInOneStep() {
        QTemporaryDir folder;
        const QString path = folder.filePath("sub/kvilon-agent.conf");
        settings::writeSettingsFile(path, {{"login", "me"}, {"digest_url", ""}});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("login = me\ndigest_url =\n"));
        file.close();

        // A reader holding the old file keeps reading the old text: the new one is renamed over
        // it, not written into it. Windows renames nothing over a file another handle holds open
        // without sharing its deletion (as QFile opens it): there the write fails whole, with the
        // old text kept, and succeeds once the reader is done.
        QFile held(path);
        QVERIFY(held.open(QIODevice::ReadOnly));
#ifdef Q_OS_WIN
        QVERIFY_THROWS_EXCEPTION(settings::ESettingsError,
                                 settings::writeSettingsFile(path,
                                                             {{ "login",
                                                                "you" }}));
        QCOMPARE(held.readAll(), QByteArray("login = me\ndigest_url =\n"));
        held.close();
        settings::writeSettingsFile(path, {{ "login", "you" }});
#else
        settings::writeSettingsFile(path, {{"login", "you"}});
        QCOMPARE(held.readAll(), QByteArray("login = me\ndigest_url =\n"));
#endif
        QFile now(path);
        QVERIFY(now.open(QIODevice::ReadOnly));
        QCOMPARE(now.readAll(), QByteArray("login = you\ndigest_url =\n"));
        QCOMPARE(QDir(folder.filePath("sub")).entryList(QDir::Files),
                 QStringList{"kvilon-agent.conf"});
    }

    void leavesAFileItCannotReadAlone() {
        QTemporaryDir folder;
        const QString path = folder.filePath("kvilon-agent.conf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("login = \xE8\xE2\n");
        file.close();
        QVERIFY_THROWS_EXCEPTION(settings::ESettingsError,
                                 settings::writeSettingsFile(path, {{"login", "me"}}));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("login = \xE8\xE2\n"));
    }

    void failedWriteKeepsTheOldFile() {
#ifdef Q_OS_WIN
        QSKIP("folder permissions are POSIX's");
#endif
        QTemporaryDir folder;
        const QString path = folder.filePath("kvilon-agent.conf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("; kept\nlogin = old\n");
        file.close();
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (QFileInfo(folder.path()).isWritable())
            QSKIP("running as root: permissions do not stop the write");
        try {
            settings::writeSettingsFile(path, {{"login", "me"}});
            QFAIL("the write succeeded");
        } catch (const settings::ESettingsError& failure) {
            QVERIFY2(failure.message().startsWith(path + ": файл настроек не записан"),
                     qPrintable(failure.message()));
        }
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("; kept\nlogin = old\n"));
    }
};

QTEST_APPLESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
