// The set-up tool's rules, built on the settings' own checks so that the tool accepts exactly
// what start-up accepts.
#include "AccountSetup.h"

#include "CommandError.h"
#include "KeyringWords.h"
#include "PasswordDigest.h"

namespace {

// An overridden setting yields no problem, whatever its field holds; the others get the verdict of
// settingProblem().
QString problemOf(settings::SettingKey key, const QString& value,
                  const settings::SettingsReading& current) {
    if (current[key].fromEnvironment())
        return {};
    return settings::settingProblem(key, value);
}

} // namespace

// The password check and the dialog's storePassword() both ask here, so the login that was checked
// is also the one the digest is stored under.
QString loginForPassword(const AccountEdits& edits, const settings::SettingsReading& current) {
    return current.login.fromEnvironment() ? current.login.value : edits.login;
}

AccountProblems checkAccountEdits(const AccountEdits& edits,
                                  const settings::SettingsReading& current) {
    AccountProblems problems;
    problems.serviceAddress =
        problemOf(settings::SettingKey::ServiceAddress, edits.serviceAddress, current);
    problems.login = problemOf(settings::SettingKey::Login, edits.login, current);
    problems.digestPageAddress =
        problemOf(settings::SettingKey::DigestPageAddress, edits.digestPageAddress, current);
    // An empty login is reported here only if settingProblem() had nothing to say about it, so its
    // own message is not overwritten.
    if (problems.login.isEmpty() && !current.login.fromEnvironment() && edits.login.isEmpty())
        problems.login = QStringLiteral("впишите логин учётной записи Kvilon");

    // Both password fields must be empty to mean "keep the stored one"; with just one filled in,
    // the check goes on and reports a mismatch.
    if (current.digest.fromEnvironment() ||
        (edits.password.isEmpty() && edits.passwordAgain.isEmpty()))
        return problems;
    if (edits.password != edits.passwordAgain) {
        problems.password = QStringLiteral("пароли в двух полях не совпадают");
    } else if (loginForPassword(edits, current).isEmpty()) {
        problems.password = QStringLiteral("пароль хранится под логином: сначала впишите логин");
    } else {
        try {
            // Called only for the exception it throws on a password it cannot digest; the result
            // is dropped.
            settings::passwordDigestOf(edits.password);
        } catch (const ECommandError& failure) {
            problems.password = failure.message();
        }
    }
    return problems;
}

// An empty list means the file needs no writing.
QList<settings::SettingsEdit> settingsFileEdits(const AccountEdits& edits,
                                                const settings::SettingsReading& current) {
    QList<settings::SettingsEdit> lines;
    const auto add = [&](settings::SettingKey key, const QString& value) {
        const settings::CheckedSetting& now = current[key];
        // The comparison is with the value in effect, wherever it came from: typing exactly the
        // default into a field that shows the default adds no line, so the file is not filled with
        // defaults.
        if (!now.fromEnvironment() && value != now.value)
            lines << settings::SettingsEdit{QString::fromLatin1(settings::settingFileKey(key)),
                                            value};
    };
    add(settings::SettingKey::ServiceAddress, edits.serviceAddress);
    add(settings::SettingKey::Login, edits.login);
    add(settings::SettingKey::DigestPageAddress, edits.digestPageAddress);
    return lines;
}

// The name in the source is the file key for a file setting and the variable for an environment
// one; the other two origins do not use it.
QString sourceText(const settings::CheckedSetting& setting) {
    switch (setting.source.origin) {
    case settings::SettingOrigin::Default:
        return QStringLiteral("сейчас: значение по умолчанию");
    case settings::SettingOrigin::File:
        return QStringLiteral("сейчас: из файла настроек, ключ %1").arg(setting.source.name);
    case settings::SettingOrigin::Environment:
        return QStringLiteral("задано переменной окружения %1: агент берёт значение из неё, "
                              "здесь оно не меняется")
            .arg(setting.source.name);
    case settings::SettingOrigin::Keyring:
        return QStringLiteral("сейчас: из ") + settings::keyringWords().genitive;
    }
    // Reached only by a value that matches none of the cases.
    return {};
}
