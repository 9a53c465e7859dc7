// The real agent against the real stand-in service (scripts/stand-in-service), configured the
// way ./run configures it, through the environment: the account window's feed for the demo
// account, the refusal for a wrong digest, and the add-ons window's digest from the stand-in's
// digest page. The stand-in ends with this test however the test ends: the kernel ends it when
// the test dies (Linux), and it ends by itself once its parent is gone.
#include "Memo.h"
#include "OffscreenActivation.h"
#include "RecordingBoxes.h"
#include "SettingsSources.h"
#include "Shell.h"
#include "Unit2.h"
#include "Unit5.h"
#include "WindowLook.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {

const QString kDemoDigest = QStringLiteral("fe01ce2a7fbac8fafaed7c982a04e229");

} // namespace

class TestStandIn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(applyWindowLook(*qApp));
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed (scripts/install-deps installs it)");
        standIn_.setProgram(python);
        standIn_.setArguments({QStringLiteral(KVILON_STAND_IN)});
        standIn_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
        // Otherwise a test that dies leaves the stand-in holding the test's output open, and
        // whatever reads that output waits for it.
        standIn_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
        standIn_.start();
        QVERIFY(standIn_.waitForStarted(10000));
        for (int i = 0; i < 100 && !standIn_.canReadLine(); ++i)
            standIn_.waitForReadyRead(200);
        base_ = QString::fromLatin1(standIn_.readLine()).trimmed();
        QVERIFY2(base_.startsWith(QStringLiteral("http://127.0.0.1:")), qPrintable(base_));
    }
    void cleanupTestCase() {
        if (standIn_.state() != QProcess::NotRunning) {
            standIn_.kill();
            standIn_.waitForFinished(10000);
        }
    }

    void feed_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("shown");
        QTest::newRow("demo account") << "demo" << kDemoDigest << "Оплачиваемых писем: 3\r\n";
        QTest::newRow("wrong digest")
            << "demo" << QString(32, 'a') << "Неверный логин или пароль\r\n";
        QTest::newRow("other login") << "иван" << kDemoDigest << "Неверный логин или пароль\r\n";
    }
    void feed() {
        QFETCH(QString, login);
        QFETCH(QString, digest);
        QFETCH(QString, shown);
        RecordingBoxes boxes;
        Shell shell(settingsFor(login, digest), boxes, activateWithoutWindowManager);
        shell.form2().findChild<QPushButton*>("Button3")->click();
        QCOMPARE(boxes.errors, QStringList{});
        const QString memo = shell.form2().findChild<Memo*>("Memo1")->memoText();
        QVERIFY2(memo.contains(shown), qPrintable(memo));
    }

    void digest_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes"); // what the page digests: the Windows-1251 form
        QTest::newRow("latin") << "abc" << QByteArray("abc");
        QTest::newRow("cyrillic and spaces")
            << " иван & co " << QByteArray(" \xE8\xE2\xE0\xED & co ");
        QTest::newRow("empty") << "" << QByteArray();
    }
    void digest() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        RecordingBoxes boxes;
        Shell shell(settingsFor(QStringLiteral("demo"), kDemoDigest), boxes,
                    activateWithoutWindowManager);
        shell.form5().findChild<QLineEdit*>("Edit1")->setText(text);
        shell.form5().findChild<QPushButton*>("Button1")->click();
        QCOMPARE(boxes.errors, QStringList{});
        QCOMPARE(
            shell.form5().findChild<QLineEdit*>("Edit2")->text(),
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
    }

private:
    // The settings as start-up reads them from the variables ./run sets.
    Settings settingsFor(const QString& login, const QString& digest) const {
        const QMap<QString, QString> environment{{"KVILON_SERVICE_URL", base_},
                                                 {"KVILON_LOGIN", login},
                                                 {"KVILON_PASSWORD_MD5", digest},
                                                 {"KVILON_DIGEST_URL", base_ + "/md5/"}};
        settings::SettingsInput input;
        input.environment = [environment](const char* name) -> std::optional<QString> {
            const auto found = environment.find(QString::fromLatin1(name));
            return found == environment.end() ? std::nullopt : std::optional<QString>(*found);
        };
        return settings::readSettings(input).settings;
    }

    QProcess standIn_;
    QString base_;
};

QTEST_MAIN(TestStandIn)
#include "tst_standin.moc"
