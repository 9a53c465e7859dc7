// kvilon-agent-setup's one window: the four settings as the agent reads them now, with their
// sources; the login, the two addresses and the password to change; "Сохранить".
#pragma once

#include "AccountSetup.h"

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <functional>

namespace settings {
class PasswordKeyring;
} // namespace settings
class QLabel;
class QLineEdit;
class QPushButton;

class AccountSetupDialog final : public QDialog {
    Q_OBJECT

public:
    // `reader` tells whether a password is stored (briefly), `writer` stores it (it may wait for
    // an unlock prompt); each is used on a thread of its own, so the window keeps answering.
    AccountSetupDialog(const settings::SettingsInput& input, settings::PasswordKeyring& reader,
                       settings::PasswordKeyring& writer, QWidget* parent = nullptr);
    ~AccountSetupDialog() override;
    Q_DISABLE_COPY_MOVE(AccountSetupDialog)

    // What the last "Сохранить" did, or why it did nothing; also shown in the window.
    QString report() const;
    bool busy() const;

signals:
    // A keyring question the window asked has been answered (or has failed).
    void keyringAnswered();
    // "Сохранить" has ended: its report is in place.
    void saveEnded();

private:
    void saveClicked();
    // The settings file's part of "Сохранить", then the keyring's; each ends in the next.
    void fileWritten(QStringList lines, bool failed, const AccountEdits& edits, bool wrote);
    void storePassword(QStringList lines, bool failed, const AccountEdits& edits, bool wrote);
    void finishSave(QStringList lines, bool failed, bool wrote);
    void saveOnceKeyringAnswered();
    // The file, each field's value and where it comes from, as the agent would read them now.
    void showCurrentSettings();
    void showProblems(const AccountProblems& problems);
    void askWhetherPasswordIsStored();
    void setBusy(bool busy);
    void showReport(const QString& text, bool failed);
    void reject() override;
    AccountEdits edits() const;
    // Runs `work` on a thread of its own and `done` on this window's thread when it ends.
    void runBeside(std::function<void()> work, std::function<void()> done);
    // Joins the work beside the window once it is over and runs what was to follow it.
    void lookBeside();

    settings::SettingsInput input_;
    settings::SettingsReading current_;
    QString fileProblem_; // the settings file cannot be read: it is not rewritten
    settings::PasswordKeyring& reader_;
    settings::PasswordKeyring& writer_;
    bool busy_ = false;
    bool saveWaiting_ = false; // "Сохранить" was pressed while the keyring was being asked
    QString passwordSourceLogin_; // the login the password's line under its fields is about
    // Whether the keyring question or the file write runs beside the window.
    bool busyBeside_ = false;
    std::atomic<bool> overBeside_{false};
    std::function<void()> doneBeside_;
    QTimer besideTimer_;
    QString report_;

    QLabel* heading_;
    QLabel* serviceSource_ = nullptr;
    QLabel* loginSource_ = nullptr;
    QLabel* digestPageSource_ = nullptr;
    QLineEdit* serviceAddress_;
    QLineEdit* login_;
    QLineEdit* digestPageAddress_;
    QLineEdit* password_;
    QLineEdit* passwordAgain_;
    QLabel* serviceProblem_;
    QLabel* loginProblem_;
    QLabel* digestPageProblem_;
    QLabel* passwordProblem_;
    QLabel* passwordSource_;
    QLabel* reportLabel_;
    QPushButton* save_;
    QPushButton* close_;
};
