// The password digest leaves no trace: a program the agent starts to open an address does not
// inherit it, and the process cannot be dumped.
#include "Agent.h"
#include "BrowserRecorder.h"
#include "OffscreenActivation.h"
#include "ProcessSecrets.h"
#include "RecordingBoxes.h"
#include "Shell.h"
#include "Unit1.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <sys/prctl.h>

namespace {

// Kept in lower case, the form that readSettings returns; the test passes it in upper case and
// later searches for both spellings.
const QByteArray kDigest = "0cc175b9c0f1b6a831c399e269772661";

} // namespace

class TestSecrets : public QObject {
    Q_OBJECT

private slots:
    void programsOpenedByTheAgentInheritNoDigest() {
        // The digest must leave the environment before a child is started, since a child gets a
        // copy of whatever is there at that moment.
        qputenv("KVILON_PASSWORD_MD5", kDigest.toUpper());
        qputenv("KVILON_LOGIN", "me");
        const settings::SettingsInput input = settings::SettingsInput::fromProcess(
            nullptr, settings::takeSecretVariable(settings::kPasswordVariable));
        QVERIFY(!qEnvironmentVariableIsSet("KVILON_PASSWORD_MD5"));
        QCOMPARE(settings::readSettings(input).settings.passwordDigest,
                 QString::fromLatin1(kDigest));

        // Opens an address the way a browser launcher would be started: as a child process,
        // which here prints the environment it inherited.
        QByteArray childEnvironment;
        // If env cannot be run or takes over ten seconds, the captured text stays empty and the
        // check for the login fails, so a broken capture cannot pass as a clean one.
        BrowserRecorder opener([&childEnvironment](const QUrl&) {
            QProcess child;
            child.start(QStringLiteral("env"), {});
            if (child.waitForFinished(10000))
                childEnvironment = child.readAllStandardOutput();
        });
        RecordingBoxes boxes;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Ends a hanging event loop with 99, which the comparison with 0 then reports.
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(20000);
        const int code = runAgent(
            *qApp, boxes, input,
            [](Shell& shell) {
                auto* link = shell.form1().findChild<QLabel*>(QStringLiteral("StaticText2"));
                QTest::mouseClick(link, Qt::LeftButton);
                shell.endProgram();
            },
            activateWithoutWindowManager);
        qunsetenv("KVILON_LOGIN");

        QCOMPARE(code, 0);
        QCOMPARE(opener.urls.size(), 1);
        // The login is the control sample: finding it proves that the child's environment was
        // really captured, which gives the three absence checks their meaning.
        QVERIFY2(childEnvironment.contains("KVILON_LOGIN=me\n"), childEnvironment);
        QVERIFY(!childEnvironment.contains("KVILON_PASSWORD_MD5"));
        QVERIFY(!childEnvironment.contains(kDigest));
        QVERIFY(!childEnvironment.contains(kDigest.toUpper()));
        QVERIFY(boxes.startupFailures.isEmpty());
    }

    void processCannotBeDumped() {
        // Checks the starting state, so that the 0 below is known to come from the call. Nothing
        // sets the flag back afterwards, so a later test in this process would start undumpable.
        QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
        settings::makeProcessUndumpable();
        QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    }
};

QTEST_MAIN(TestSecrets)
#include "tst_secrets.moc"
