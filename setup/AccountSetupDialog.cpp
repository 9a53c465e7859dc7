// The set-up window: Qt layouts in the window face of the agent's windows, a label with a
// mnemonic for every field, the keyring asked on a thread of its own.
#include "AccountSetupDialog.h"

#include "ButtonKeys.h"
#include "KeyringWords.h"
#include "PasswordDigest.h"
#include "PasswordKeyring.h"
#include "WindowColours.h"
#include "WindowLook.h"
#include "Worker.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <memory>
#include <thread>
#include <tuple>

namespace {

// Problems in dark red, lightened where the desktop's colours are dark.
const QColor kProblemColour(0xC0, 0, 0);

// Plain text, so that a message, path or login containing "<" is shown as it is and not read as
// markup. The accessible name tells a screen reader what the changing text is about.
QLabel* noteLabel(QWidget* parent, const QString& accessibleName) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(accessibleName);
    return label;
}

// Hidden until showProblems() has a text for it, so a field without a problem takes no extra
// space.
QLabel* problemLabel(QWidget* parent, const QString& field) {
    QLabel* label = noteLabel(parent, QStringLiteral("Ошибка в поле «%1»").arg(field));
    setTextColour(label, kProblemColour);
    label->hide();
    return label;
}

} // namespace

// The order matters: the settings are read first because the fields are filled from them, the
// widgets exist before anything is shown in them, and the keyring is asked last because its answer
// needs the label, the timer and the connections.
AccountSetupDialog::AccountSetupDialog(const settings::SettingsInput& input,
                                       settings::PasswordKeyring& reader,
                                       settings::PasswordKeyring& writer, QWidget* parent)
    : QDialog(parent), input_(input), reader_(reader), writer_(writer) {
    setWindowTitle(QStringLiteral("Kvilon агент — учётная запись"));
    setAccessibleName(windowTitle());
    // Taken out of the window's own copy of the input, so that readEachSetting(), here and after a
    // save, is given no keyring to ask on the window's thread. Whether a password is stored is
    // asked by askWhetherPasswordIsStored().
    input_.keyring = nullptr;
    try {
        current_ = settings::readEachSetting(input_);
    } catch (const settings::ESettingsError& failure) {
        // The window still opens, with the settings read as if no file path were given. The
        // problem is remembered, and saveClicked() does not write the file while it is set. Only
        // the copy loses its path; input_ keeps it for the heading.
        fileProblem_ = failure.message();
        settings::SettingsInput withoutFile = input_;
        withoutFile.filePath.clear();
        current_ = settings::readEachSetting(withoutFile);
    }

    heading_ = noteLabel(this, QStringLiteral("О программе"));

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Adds one field and the labels under it, moving `row` on as it goes. The service address
    // takes rows 0 to 2 (field, source, problem), so the login starts at row 3. With a `setting`,
    // `sourceLabel` must be given too, as it is written through unchecked.
    const auto addField = [&](const QString& caption, const QString& name,
                              const settings::CheckedSetting* setting, QLabel** problem,
                              QLabel** sourceLabel = nullptr) {
        auto* label = new QLabel(caption, this);
        auto* field = new QLineEdit(this);
        field->setAccessibleName(name);
        field->setMinimumWidth(300);
        // Makes the caption's mnemonic move the focus to the field.
        label->setBuddy(field);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(field, row++, 1);
        if (setting) {
            field->setText(setting->value);
            auto* source = noteLabel(this, QStringLiteral("Откуда «%1»").arg(name));
            *sourceLabel = source;
            grid->addWidget(source, row++, 1);
            if (setting->fromEnvironment()) {
                // Read-only and not disabled: the text can still be selected, and setBusy(), which
                // enables every field when work ends, does not make it editable. The window's
                // background colour shows the difference.
                field->setReadOnly(true);
                QPalette palette = field->palette();
                palette.setColor(QPalette::Base, palette.color(QPalette::Window));
                field->setPalette(palette);
            }
        }
        if (problem) {
            *problem = problemLabel(this, name);
            grid->addWidget(*problem, row++, 1);
        }
        return field;
    };
    serviceAddress_ = addField(QStringLiteral("&Адрес сервиса:"), QStringLiteral("Адрес сервиса"),
                               &current_.service, &serviceProblem_, &serviceSource_);
    login_ = addField(QStringLiteral("&Логин:"), QStringLiteral("Логин"), &current_.login,
                      &loginProblem_, &loginSource_);
    digestPageAddress_ =
        addField(QStringLiteral("Адрес страницы &MD5:"), QStringLiteral("Адрес страницы MD5"),
                 &current_.digestPage, &digestPageProblem_, &digestPageSource_);
    password_ = addField(QStringLiteral("&Пароль:"), QStringLiteral("Пароль"), nullptr, nullptr);
    passwordAgain_ = addField(QStringLiteral("Пароль &ещё раз:"), QStringLiteral("Пароль ещё раз"),
                              nullptr, &passwordProblem_);
    // The label sits under the second password field, but its problem concerns the pair, so it is
    // renamed after the first one, where showProblems() puts the focus.
    passwordProblem_->setAccessibleName(QStringLiteral("Ошибка в поле «Пароль»"));
    for (QLineEdit* field : {password_, passwordAgain_})
        field->setEchoMode(QLineEdit::Password);
    passwordSource_ = noteLabel(this, QStringLiteral("Откуда «Пароль»"));
    grid->addWidget(passwordSource_, row++, 1);
    // With the digest taken from the environment a typed password would have no effect, so both
    // fields are closed to typing; askWhetherPasswordIsStored() then leaves this text alone.
    if (current_.digest.fromEnvironment()) {
        passwordSource_->setText(sourceText(current_.digest));
        password_->setReadOnly(true);
        passwordAgain_->setReadOnly(true);
    }

    reportLabel_ = noteLabel(this, QStringLiteral("Итог"));
    reportLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!fileProblem_.isEmpty())
        showReport(fileProblem_ + QStringLiteral(". Файл настроек не будет перезаписан, пока его "
                                                 "не исправят."),
                   true);

    save_ = new QPushButton(QStringLiteral("&Сохранить"), this);
    save_->setAccessibleName(QStringLiteral("Сохранить"));
    save_->setDefault(true);
    close_ = new QPushButton(QStringLiteral("&Закрыть"), this);
    close_->setAccessibleName(QStringLiteral("Закрыть"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(close_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addLayout(grid);
    layout->addWidget(reportLabel_);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(save_, &QPushButton::clicked, this, &AccountSetupDialog::saveClicked);
    connect(close_, &QPushButton::clicked, this, &AccountSetupDialog::reject);
    // Lets a save clicked during the start-up question to the keyring go ahead once the answer is
    // in.
    connect(this, &AccountSetupDialog::keyringAnswered, this,
            &AccountSetupDialog::saveOnceKeyringAnswered);
    showCurrentSettings();
    letEnterClickButtons(this);
    applyWindowFonts(this);
    keepColoursReadable(this, ClientColour::system(QPalette::Window));
    // A value start-up would refuse is shown beside its field at once.
    showProblems({current_.service.fromEnvironment() ? QString() : current_.service.problem,
                  current_.login.fromEnvironment() ? QString() : current_.login.problem,
                  current_.digestPage.fromEnvironment() ? QString() : current_.digestPage.problem,
                  QString()});
    // How often the window looks whether the work beside it is over: far below what a user sees.
    besideTimer_.setInterval(20);
    connect(&besideTimer_, &QTimer::timeout, this, &AccountSetupDialog::lookBeside);
    askWhetherPasswordIsStored();
}

// Waits for the work alone, not for its `done`: lookBeside() cannot run while this loop holds the
// window's thread, so the result is dropped.
AccountSetupDialog::~AccountSetupDialog() {
    // A keyring question still running holds references into this window; its own bound ends it.
    while (busyBeside_ && !overBeside_.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

QString AccountSetupDialog::report() const {
    return report_;
}

bool AccountSetupDialog::busy() const {
    return busy_;
}

// The values follow the order in which AccountEdits declares its fields; all five are strings, so
// a swap would still compile.
AccountEdits AccountSetupDialog::edits() const {
    return {serviceAddress_->text(), login_->text(), digestPageAddress_->text(), password_->text(),
            passwordAgain_->text()};
}

// Runs `work` on the worker and `done` later on the window's thread. There is room for one work at
// a time, so callers must make sure none is running. `work` must not touch widgets and must catch
// its own errors: an exception would skip the flag that both lookBeside() and the destructor wait
// for.
void AccountSetupDialog::runBeside(std::function<void()> work, std::function<void()> done) {
    // On the program's one long-lived worker, which never ends, so no thread that ran this work
    // is ever torn down. The work only sets a flag when it is over, which the window's thread
    // looks at: no event crosses from the worker, and the flag orders what the work wrote before
    // what `done` reads, visibly to the thread sanitizer, which sees none of Qt's own locks.
    busyBeside_ = true;
    // Cleared before the work is posted; clearing it afterwards could erase the signal of work
    // that ended at once.
    overBeside_.store(false, std::memory_order_relaxed);
    doneBeside_ = std::move(done);
    core::postToWorker([this, work = std::move(work)] {
        work();
        overBeside_.store(true, std::memory_order_release);
    });
    besideTimer_.start();
}

// The acquire here pairs with the release in runBeside(): once the flag is seen, everything the
// work wrote is visible to `done`.
void AccountSetupDialog::lookBeside() {
    if (!busyBeside_ || !overBeside_.load(std::memory_order_acquire))
        return;
    // The timer and the busy mark are reset before `done` runs, because `done` may call
    // runBeside() again, which sets both anew.
    besideTimer_.stop();
    busyBeside_ = false;
    // Taken out first: `done` may start the next work beside.
    const std::function<void()> done = std::move(doneBeside_);
    done();
}

// Called at start-up and again from finishSave() when the login in effect has changed.
void AccountSetupDialog::askWhetherPasswordIsStored() {
    const QString login = current_.login.value;
    // Noted before the early returns, so that finishSave() does not ask again about a login
    // already dealt with.
    passwordSourceLogin_ = login;
    if (current_.digest.fromEnvironment())
        return;
    if (login.isEmpty()) {
        passwordSource_->setText(QStringLiteral("сейчас: не задан (нет логина)"));
        return;
    }
    passwordSource_->setText(
        QStringLiteral("проверяю %1…").arg(settings::keyringWords().accusative));
    // Shared by both closures: the worker writes the text, and the window reads it only after the
    // flag is seen.
    auto answer = std::make_shared<QString>();
    runBeside(
        [this, login, answer] {
            // A keyring failure becomes the text of the answer, so no EKeyringError leaves the
            // worker's closure.
            try {
                *answer = reader_.readDigest(login)
                              ? QStringLiteral("сейчас: сохранён %2 для логина %1")
                              : QStringLiteral("сейчас: %2 нет пароля для логина %1");
                *answer = answer->arg(login, settings::keyringWords().inShort);
            } catch (const settings::EKeyringError& failure) {
                *answer = QStringLiteral("сейчас: неизвестно, ") + failure.message();
            }
        },
        [this, answer] {
            // The signal goes last. By then lookBeside() has cleared busyBeside_, so a waiting
            // save started by it does not find the keyring still busy and wait again.
            passwordSource_->setText(*answer);
            password_->setAccessibleDescription(*answer);
            emit keyringAnswered();
        });
}

// Also clears what an earlier check left: an empty text hides the label and empties the field's
// description for screen readers.
void AccountSetupDialog::showProblems(const AccountProblems& problems) {
    const std::pair<QLabel*, const QString*> shown[] = {
        {serviceProblem_, &problems.serviceAddress},
        {loginProblem_, &problems.login},
        {digestPageProblem_, &problems.digestPageAddress},
        {passwordProblem_, &problems.password},
    };
    for (const auto& [label, text] : shown) {
        label->setText(*text);
        label->setVisible(!text->isEmpty());
    }
    serviceAddress_->setAccessibleDescription(problems.serviceAddress);
    login_->setAccessibleDescription(problems.login);
    digestPageAddress_->setAccessibleDescription(problems.digestPageAddress);
    password_->setAccessibleDescription(problems.password);
    // The focus goes to the first field with a problem, in the window's order, and stays where it
    // is if there is none. The second password field is missing because its problem is reported at
    // the first.
    for (QLineEdit* field : {serviceAddress_, login_, digestPageAddress_, password_}) {
        if (!field->accessibleDescription().isEmpty()) {
            field->setFocus();
            break;
        }
    }
}

// The text is kept as well as shown, for report().
void AccountSetupDialog::showReport(const QString& text, bool failed) {
    report_ = text;
    reportLabel_->setText(text);
    setTextColour(reportLabel_, failed ? kProblemColour : QColor());
}

// With the fields disabled, what was checked at the click cannot change before it is saved. The
// Close button goes with them, and reject() covers the other ways to close.
void AccountSetupDialog::setBusy(bool busy) {
    busy_ = busy;
    for (QWidget* control : std::initializer_list<QWidget*>{
             serviceAddress_, login_, digestPageAddress_, password_, passwordAgain_, save_, close_})
        control->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// Escape and the window's own close button end up here too, so the dialog stays open while a save
// runs. The start-up question to the keyring does not set busy_, so closing is possible then and
// the destructor does the waiting.
void AccountSetupDialog::reject() {
    if (!busy_)
        QDialog::reject();
}

// Overwrites the address and login fields with the values in effect, so after start-up it may be
// called only when the user's edits have been written and read back.
void AccountSetupDialog::showCurrentSettings() {
    // A single arg() call fills all three places in one pass, so a path that happens to contain
    // "%2" is left as it is.
    heading_->setText(
        QStringLiteral("Учётная запись Kvilon, которой пользуется агент. Адреса и логин хранятся "
                       "в файле настроек %1%2, пароль — %3 (только его MD5).")
            .arg(QDir::toNativeSeparators(input_.filePath),
                 current_.fileFound ? QString() : QStringLiteral(" (его пока нет)"),
                 settings::keyringWords().in));
    const std::tuple<QLineEdit*, QLabel*, const settings::CheckedSetting*> shown[] = {
        {serviceAddress_, serviceSource_, &current_.service},
        {login_, loginSource_, &current_.login},
        {digestPageAddress_, digestPageSource_, &current_.digestPage},
    };
    for (const auto& [field, source, setting] : shown) {
        field->setText(setting->value);
        source->setText(sourceText(*setting));
        field->setAccessibleDescription(source->text());
    }
}

// The signal comes after each keyring answer; saveWaiting_ tells whether a click is waiting for
// it.
void AccountSetupDialog::saveOnceKeyringAnswered() {
    if (!saveWaiting_)
        return;
    saveWaiting_ = false;
    // Must come before saveClicked(), which returns at once while the window is busy.
    setBusy(false);
    saveClicked();
}

// A save runs in steps: check the fields, write the file, then fileWritten() stores the password
// if one was typed, and finishSave() reports. Each path that ends the save emits saveEnded() once;
// the wait for the keyring does not, since the save starts over afterwards.
void AccountSetupDialog::saveClicked() {
    if (busy_)
        return;
    const AccountEdits edits = this->edits();
    const AccountProblems problems = checkAccountEdits(edits, current_);
    showProblems(problems);
    if (problems.any()) {
        showReport(QStringLiteral("Ничего не сохранено: исправьте отмеченные поля."), true);
        emit saveEnded();
        return;
    }
    if (busyBeside_) {
        // The start-up question to the keyring still runs: save once it has its answer (at its
        // limit at the latest), with the window answering meanwhile.
        saveWaiting_ = true;
        setBusy(true);
        showReport(QStringLiteral("Жду ответа %1; сохраню, как только он придёт.")
                       .arg(settings::keyringWords().genitive),
                   false);
        return;
    }

    const QList<settings::SettingsEdit> fileLines = settingsFileEdits(edits, current_);
    // No lines for the file is not the end: a new password may still have to be stored, so the
    // save goes on through fileWritten().
    if (fileLines.isEmpty()) {
        fileWritten({QStringLiteral("Файл настроек не менялся: в нём уже эти значения.")}, false,
                    edits, false);
        return;
    }
    // A file that could not be read is left untouched, but the password is still stored, as it
    // lives in the keyring and not in the file.
    if (!fileProblem_.isEmpty()) {
        fileWritten(
            {QStringLiteral("Файл настроек не записан: ") + fileProblem_ + QLatin1Char('.')}, true,
            edits, false);
        return;
    }
    setBusy(true);
    showReport(QStringLiteral("Записываю файл настроек…"), false);
    // Stays empty when the write succeeds. The path and lines are copied into the closure, so the
    // worker reads nothing of the window's.
    auto failure = std::make_shared<QString>();
    const QString path = input_.filePath;
    runBeside(
        [path, fileLines, failure] {
            try {
                settings::writeSettingsFile(path, fileLines);
            } catch (const settings::ESettingsError& error) {
                *failure = error.message();
            }
        },
        [this, fileLines, failure, edits] {
            // Lifted before fileWritten(), which sets it again if a password has to be stored.
            setBusy(false);
            if (!failure->isEmpty()) {
                QString line = *failure + QLatin1Char('.');
                if (current_.fileFound)
                    line += QStringLiteral(" Прежний файл настроек остался как был.");
                fileWritten({line}, true, edits, false);
                return;
            }
            QStringList keys;
            for (const settings::SettingsEdit& edit : fileLines)
                keys << edit.key;
            const QString line = QStringLiteral("Записано в файл настроек %1: %2.")
                                     .arg(QDir::toNativeSeparators(input_.filePath),
                                          keys.join(QStringLiteral(", ")));
            // Read back so that current_ holds what the next start will see; the next save
            // compares against it. If this fails, current_ and the fields stay as they were, but
            // the file counts as written.
            try {
                current_ = settings::readEachSetting(input_);
            } catch (const settings::ESettingsError& error) {
                fileWritten({line, error.message() + QLatin1Char('.')}, true, edits, true);
                return;
            }
            showCurrentSettings();
            fileWritten({line}, false, edits, true);
        });
}

// `failed` and `wrote` describe the file step only and are passed on, so that the final report
// covers both steps.
void AccountSetupDialog::fileWritten(QStringList lines, bool failed, const AccountEdits& edits,
                                     bool wrote) {
    if (current_.digest.fromEnvironment() || edits.password.isEmpty()) {
        lines << QStringLiteral("Пароль не менялся.");
        finishSave(lines, failed, wrote);
        return;
    }
    storePassword(lines, failed, edits, wrote);
}

// Every save that passed the checks ends here, whether its steps succeeded or not.
void AccountSetupDialog::finishSave(QStringList lines, bool failed, bool wrote) {
    if (wrote)
        lines << QStringLiteral("Запущенный агент прочтёт настройки при следующем запуске.");
    showReport(lines.join(QLatin1Char('\n')), failed);
    emit saveEnded();
    // A login saved without a password: whether one is stored under it is asked anew.
    if (passwordSourceLogin_ != current_.login.value)
        askWhetherPasswordIsStored();
}

void AccountSetupDialog::storePassword(QStringList lines, bool failed, const AccountEdits& edits,
                                       bool wrote) {
    const QString login = loginForPassword(edits, current_);
    // checkAccountEdits() has already digested this same password without an error and made sure
    // the login is not empty.
    const QString digest = settings::passwordDigestOf(edits.password);
    setBusy(true);
    showReport(lines.join(QLatin1Char('\n')) +
                   QStringLiteral("\nСохраняю пароль %1…").arg(settings::keyringWords().in),
               failed);
    auto outcome = std::make_shared<QString>();
    // Kept apart from the text, because `outcome` is filled on success as well as on failure.
    auto keyringFailed = std::make_shared<bool>(false);
    runBeside(
        [this, login, digest, outcome, keyringFailed] {
            try {
                writer_.storeDigest(login, digest);
                *outcome = QStringLiteral("MD5 пароля сохранён %1 (%2); сам пароль нигде не "
                                          "хранится.")
                               .arg(settings::keyringWords().in, settings::keyringEntry(login));
            } catch (const settings::EKeyringError& failure) {
                *outcome =
                    QStringLiteral("Пароль не сохранён: ") + failure.message() + QLatin1Char('.');
                *keyringFailed = true;
            }
        },
        [this, lines, failed, wrote, outcome, keyringFailed, login]() mutable {
            setBusy(false);
            lines << *outcome;
            if (!*keyringFailed) {
                // Kept until it is stored, so that a failed store can be tried again as typed.
                password_->clear();
                passwordAgain_->clear();
                // Known from the store itself, so the keyring need not be asked again.
                passwordSource_->setText(QStringLiteral("сейчас: сохранён %2 для логина %1")
                                             .arg(login, settings::keyringWords().inShort));
                passwordSourceLogin_ = login;
            }
            // Either step's failure marks the whole report as failed, and either step's success
            // counts as written: a refused file with a stored password is shown as a failure, yet
            // still says that the agent reads the settings at its next start.
            finishSave(lines, failed || *keyringFailed, wrote || !*keyringFailed);
        });
}
