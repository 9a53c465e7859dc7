// A keyring failure as the user reads it: the program's words first, the keyring library's own
// message (often English, sometimes several lines) only as one line in parentheses.
#include "PasswordKeyring.h"

#include <QTest>

class TestKeyringMessages : public QObject {
    Q_OBJECT

private slots:
    void putsTheLibrarysDetailInParentheses_data() {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("shown");
        const QString text = QStringLiteral("связка ключей рабочего стола недоступна");
        QTest::newRow("a detail") << "Cannot autolaunch D-Bus without X11 $DISPLAY"
                                  << text + " (Cannot autolaunch D-Bus without X11 $DISPLAY)";
        QTest::newRow("no detail") << QString() << text;
        QTest::newRow("only white space and control characters")
            << QStringLiteral(" \n\t\r\x1b ") << text;
        QTest::newRow("lines and control characters become one line")
            << QStringLiteral("Could not connect:\r\n  No such\x1b[2J file\x7f")
            << text + " (Could not connect: No such [2J file)";
        QTest::newRow("a detail in Russian")
            << QStringLiteral("Доступ запрещён.") << text + QStringLiteral(" (Доступ запрещён.)");
    }
    void putsTheLibrarysDetailInParentheses() {
        QFETCH(QString, detail);
        QFETCH(QString, shown);
        QCOMPARE(
            settings::withDetail(QStringLiteral("связка ключей рабочего стола недоступна"), detail),
            shown);
    }
};

QTEST_GUILESS_MAIN(TestKeyringMessages)
#include "tst_keyringmessages.moc"
