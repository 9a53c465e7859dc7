// Drives kvilon-agent-setup's window against the real desktop keyring, for the keyring test
// (tests/app/keyring.sh): fills in the login and the password given as arguments, presses
// "Сохранить" at once (while the window still asks the keyring whether a password is stored),
// prints the window's report and exits 0 when the password was stored, or, with an empty
// password, when the file was written.
//   drive_setup LOGIN PASSWORD
#include "AccountSetupDialog.h"
#include "KeyringWords.h"
#include "PasswordKeyring.h"
#include "ProcessSecrets.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    const settings::SettingsInput input = settings::SettingsInput::fromProcess(
        nullptr, settings::takeSecretVariable(settings::kPasswordVariable));
    QApplication app(argc, argv);
    // The arguments as the system gives them: on Windows the wide command line, so that Cyrillic
    // survives whatever the ANSI code page.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    settings::DesktopKeyring brief(5s);
    settings::DesktopKeyring patient(30s);
    AccountSetupDialog window(input, brief, patient);
    window.show();
    QSignalSpy ended(&window, &AccountSetupDialog::saveEnded);
    for (QLineEdit* field : window.findChildren<QLineEdit*>()) {
        const QString name = field->accessibleName();
        if (name == QStringLiteral("Логин"))
            field->setText(arguments.at(1));
        else if (name.startsWith(QStringLiteral("Пароль")))
            field->setText(arguments.at(2));
    }
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->accessibleName() == QStringLiteral("Сохранить"))
            QTest::mouseClick(button, Qt::LeftButton);
    if (ended.isEmpty() && !ended.wait(40000))
        return 3;
    std::fputs((window.report() + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    const QString success = arguments.at(2).isEmpty()
                                ? QStringLiteral("Записано в файл настроек")
                                : QStringLiteral("сохранён ") + settings::keyringWords().in;
    return window.report().contains(success) ? 0 : 1;
}
