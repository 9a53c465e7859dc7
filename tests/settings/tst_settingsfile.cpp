// The settings file's own INI rules: what a text reads as, what an edit leaves of it, and the
// write that replaces the file in one step: under a lock, whole or not at all, on a disk that
// fills up, with a write cut short, beside a reader and beside another writer.
#include "SettingsFile.h"
#include "SettingsSources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#ifndef Q_OS_WIN
#include "FileSizeLimit.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace {

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What is left in a folder besides the settings file: no temporary file, no lock.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// This test program run as a second writer: "--write PATH KEY VALUE" writes one edit and exits 0
// (VALUE as percent-encoded UTF-8, which crosses any platform's command line whole),
// or prints the failure and exits 1; "--hold-lock PATH" takes the settings lock, says "locked"
// and waits to be killed.
int runAsHelper(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0) {
        try {
            settings::writeSettingsFile(
                QString::fromLocal8Bit(argv[2]),
                {{QString::fromLocal8Bit(argv[3]),
                  QString::fromUtf8(QByteArray::fromPercentEncoding(argv[4]))}});
            return 0;
        } catch (const settings::ESettingsError& failure) {
            std::fputs(failure.message().toLocal8Bit().append('\n').constData(), stderr);
            return 1;
        }
    }
    if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0) {
        QLockFile lock(QString::fromLocal8Bit(argv[2]) + ".lock");
        if (!lock.tryLock(10000))
            return 1;
        std::puts("locked");
        std::fflush(stdout);
        for (int i = 0; i < 600; ++i) // killed long before; bounded all the same
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return 0;
    }
    return -1;
}

#ifndef Q_OS_WIN
// A small tmpfs mounted on `folder` in a mount namespace of this process's own, so that neither
// the mount nor its full disk is seen outside the test. Empty when mounted, else why not.
QString mountSmallDisk(const QString& folder, int kibibytes) {
    if (geteuid() != 0)
        return QStringLiteral("mounting a small file system needs root");
    if (unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("no mount namespace of its own: ") + std::strerror(errno);
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts cannot be made private: ") + std::strerror(errno);
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k";
    if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
        return QStringLiteral("tmpfs cannot be mounted: ") + std::strerror(errno);
    return {};
}

// Unmounts what mountSmallDisk mounted, whatever way the test ends.
struct SmallDisk {
    QString folder;
    SmallDisk() = default;
    Q_DISABLE_COPY_MOVE(SmallDisk)
    ~SmallDisk() {
        if (!folder.isEmpty())
            umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }
};

// Fills the disk holding `path` up with that file; returns its size.
qint64 fillDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return -1;
    const QByteArray block(4096, 'x');
    qint64 size = 0;
    for (int i = 0; i < 1 << 20; ++i) { // bounded: far more than the small disk holds
        const ssize_t written = ::write(fd, block.constData(), size_t(block.size()));
        if (written <= 0)
            break;
        size += written;
    }
    ::close(fd);
    return size;
}
#endif

enum class Fault { DiskFull, DiskRoomForAPart, FileSizeLimit };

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
            QVERIFY2(failure.message().startsWith(QDir::toNativeSeparators(path) +
                                                  ": файл настроек не записан"),
                     qPrintable(failure.message()));
        }
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("; kept\nlogin = old\n"));
    }
    // On any failure midway the old file stays byte for byte, nothing is left beside it, and the
    // failure says what went wrong; once the fault is gone the same write goes through.
    void keepsTheOldFileWhenTheWriteFails_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full") << Fault::DiskFull << QStringLiteral("на диске нет места");
        QTest::newRow("disk with room for a part of the new file")
            << Fault::DiskRoomForAPart << QStringLiteral("на диске нет места");
        QTest::newRow("write cut short by the file size limit")
            << Fault::FileSizeLimit
            << QStringLiteral("файл больше, чем система разрешает записать");
    }
    void keepsTheOldFileWhenTheWriteFails() {
#ifdef Q_OS_WIN
        QSKIP("the faults are made with a Linux tmpfs and a POSIX file size limit");
#else
        QFETCH(Fault, fault);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString disk = folder.filePath("disk");
        QVERIFY(QDir().mkpath(disk));
        SmallDisk mounted;
        if (fault != Fault::FileSizeLimit) {
            if (const QString why = mountSmallDisk(disk, 64); !why.isEmpty())
                QSKIP(qPrintable(why));
            mounted.folder = disk;
        }
        const QString path = disk + "/kvilon-agent.conf";
        const QByteArray old = "; mine\nlogin = old\nservice_url = http://127.0.0.1:8080\n";
        writeBytes(path, old);
        // Longer than a page, so that a disk with room for one takes a part of it.
        const QString login = QString(3 * 4096, QLatin1Char('a'));

        const QString filler = disk + "/filler";
        FileSizeLimit limit;
        const auto removeFault = [&] {
            limit.restore();
            QFile::remove(filler);
        };
        if (fault == Fault::FileSizeLimit) {
            QVERIFY(limit.lower(1000)); // the new file gets 1000 bytes and no more
        } else {
            const qint64 filled = fillDisk(filler);
            QVERIFY(filled > 0);
            if (fault == Fault::DiskRoomForAPart)
                QCOMPARE(::truncate(QFile::encodeName(filler).constData(), filled - 4096), 0);
        }

        QString message;
        try {
            settings::writeSettingsFile(path, {{"login", login}});
        } catch (const settings::ESettingsError& failure) {
            message = failure.message();
        }
        removeFault();
        QVERIFY2(!message.isEmpty(), "the write reported success");
        QCOMPARE(message, QDir::toNativeSeparators(path) + ": файл настроек не записан: " + reason);
        QCOMPARE(contentsOf(path), old);
        QCOMPARE(filesIn(disk), QStringList{"kvilon-agent.conf"});

        QFile::remove(filler);
        settings::writeSettingsFile(path, {{"login", login}});
        QCOMPARE(contentsOf(path),
                 "; mine\nlogin = " + login.toLatin1() + "\nservice_url = http://127.0.0.1:8080\n");
        QCOMPARE(filesIn(disk), QStringList{"kvilon-agent.conf"});
        if (fault != Fault::FileSizeLimit)
            QCOMPARE(umount2(QFile::encodeName(disk).constData(), MNT_DETACH), 0);
#endif
    }

    // The file keeps its permissions, and a link to it stays a link to the edited file.
    void keepsPermissionsAndLinks() {
#ifdef Q_OS_WIN
        QSKIP("POSIX permissions and links");
#else
        QTemporaryDir folder;
        const QString real = folder.filePath("dotfiles/kvilon-agent.conf");
        QVERIFY(QDir().mkpath(folder.filePath("dotfiles")));
        writeBytes(real, "login = old\n");
        QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QFileDevice::Permissions before = QFileInfo(real).permissions();
        const QString link = folder.filePath("kvilon-agent.conf");
        QVERIFY(QFile::link(real, link));
        settings::writeSettingsFile(link, {{"login", "new"}});
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contentsOf(real), QByteArray("login = new\n"));
        QCOMPARE(QFileInfo(real).permissions(), before);
        QCOMPARE(filesIn(folder.filePath("dotfiles")), QStringList{"kvilon-agent.conf"});
#endif
    }

    // The agent reading the file while it is rewritten reads the old text or the new, whole.
    void readerSeesTheOldFileOrTheNewWhole() {
        QTemporaryDir folder;
        const QString path = folder.filePath("kvilon-agent.conf");
        const QByteArray shortText = "login = a\n";
        const QString longLogin(64 * 1024, QLatin1Char('b'));
        const QByteArray longText = "login = " + longLogin.toLatin1() + "\n";
        writeBytes(path, shortText);
        std::atomic<bool> writing = true;
        std::atomic<int> reads = 0;
        std::atomic<bool> tornSeen = false;
        QByteArray torn; // the reader's until it has ended
        std::thread reader([&] {
            while (writing && reads < 1'000'000) {
                std::optional<QByteArray> read;
                try {
                    read = settings::readSettingsFileBytes(path);
                } catch (const settings::ESettingsError& failure) {
                    torn = failure.message().toUtf8().left(80);
                    tornSeen = true;
                    return;
                }
                ++reads;
                if (!read || (*read != shortText && *read != longText)) {
                    torn = read.value_or("<no file>").left(40);
                    tornSeen = true;
                    return;
                }
            }
        });
#ifdef Q_OS_WIN
        const int writes = 20; // a write that keeps meeting the reader waits about 1 s
#else
        const int writes = 200;
#endif
        for (int i = 0; i < writes && !tornSeen; ++i) {
#ifdef Q_OS_WIN
            // Windows renames nothing over a file held open without sharing its deletion: a
            // write that meets the reader that long fails whole, which the reader cannot see.
            try {
                settings::writeSettingsFile(path,
                                            {{ "login",
                                               i % 2 ? QStringLiteral("a") : longLogin }});
            } catch (const settings::ESettingsError& failure) {
                QVERIFY2(failure.message().contains("открыт другой программой"),
                         qPrintable(failure.message()));
            }
#else
            settings::writeSettingsFile(path, {{"login", i % 2 ? QStringLiteral("a") : longLogin}});
#endif
        }
        writing = false;
        reader.join();
        QVERIFY2(torn.isEmpty(), torn.constData());
        QVERIFY(reads > 0);
    }

    // Two writers at once: the second waits for the lock, reads what the first wrote and applies
    // its own edit onto it, so that both land. Nothing is written while another holds the lock.
    void secondWriterWaitsAndBothLand() {
        QTemporaryDir folder;
        const QString path = folder.filePath("kvilon-agent.conf");
        writeBytes(path, "; mine\nservice_url = http://127.0.0.1:8080\n");
        QLockFile held(path + ".lock");
        QVERIFY(held.tryLock(0));
        QProcess first, second;
        first.start(
            QCoreApplication::applicationFilePath(),
            {"--write", path, "login", QString::fromLatin1(QUrl::toPercentEncoding("иван"))});
        second.start(QCoreApplication::applicationFilePath(),
                     {"--write", path, "digest_url",
                      QString::fromLatin1(QUrl::toPercentEncoding("http://127.0.0.1:9/"))});
        QVERIFY(first.waitForStarted(10000));
        QVERIFY(second.waitForStarted(10000));
        QTest::qWait(500); // long enough for a writer that ignores the lock to have written
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(second.state(), QProcess::Running);
        QCOMPARE(contentsOf(path), QByteArray("; mine\nservice_url = http://127.0.0.1:8080\n"));
        held.unlock();
        for (QProcess* writer : {&first, &second}) {
            QVERIFY(writer->waitForFinished(30000));
            QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
        }
        const QList<settings::SettingsFileEntry> entries =
            settings::parseSettingsText(contentsOf(path), path);
        QStringList read;
        for (const settings::SettingsFileEntry& entry : entries)
            read << entry.key + "=" + entry.value;
        read.sort();
        QCOMPARE(read, (QStringList{"digest_url=http://127.0.0.1:9/", "login=иван",
                                    "service_url=http://127.0.0.1:8080"}));
        QVERIFY(contentsOf(path).startsWith("; mine\n"));
        QCOMPARE(filesIn(folder.path()), QStringList{"kvilon-agent.conf"});
    }

    // A lock another writer keeps past the bound fails the write, saying so, with the file kept;
    // the lock of a writer that died is no obstacle.
    void lockKeptTooLongFailsTheWrite() {
        QTemporaryDir folder;
        const QString path = folder.filePath("kvilon-agent.conf");
        writeBytes(path, "login = old\n");
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {"--hold-lock", path});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("locked"));
        try {
            settings::writeSettingsFile(path, {{"login", "new"}}, std::chrono::milliseconds(300));
            QFAIL("the write went on under another writer's lock");
        } catch (const settings::ESettingsError& failure) {
            QVERIFY2(failure.message().startsWith(QDir::toNativeSeparators(path) +
                                                  ": файл настроек не записан: его 1 с не "
                                                  "отпускает другая программа"),
                     qPrintable(failure.message()));
        }
        QCOMPARE(contentsOf(path), QByteArray("login = old\n"));

        holder.kill(); // a writer that dies holding the lock leaves its lock file behind
        QVERIFY(holder.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(path + ".lock"));
        settings::writeSettingsFile(path, {{"login", "new"}});
        QCOMPARE(contentsOf(path), QByteArray("login = new\n"));
    }
};

int main(int argc, char** argv) {
    if (const int helper = runAsHelper(argc, argv); helper >= 0)
        return helper;
    QCoreApplication app(argc, argv); // for the second writers' processes
    TestSettingsFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingsfile.moc"
