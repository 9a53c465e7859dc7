// The set-up tool's rules, built on the settings' own checks so that the tool accepts exactly
// what start-up accepts.
#include "AccountSetup.h"

#include "CommandError.h"
#include "PasswordDigest.h"

namespace {

QString problemOf(SettingKey key, const QString& value, const SettingsReading& current) {
    if (current[key].fromEnvironment())
        return {};
    return settingProblem(key, value);
}

} // namespace

QString loginForPassword(const AccountEdits& edits, const SettingsReading& current) {
    return current.login.fromEnvironment() ? current.login.value : edits.login;
}

AccountProblems checkAccountEdits(const AccountEdits& edits, const SettingsReading& current) {
    AccountProblems problems;
    problems.serviceAddress = problemOf(SettingKey::ServiceAddress, edits.serviceAddress, current);
    problems.login = problemOf(SettingKey::Login, edits.login, current);
    problems.digestPageAddress =
        problemOf(SettingKey::DigestPageAddress, edits.digestPageAddress, current);
    if (problems.login.isEmpty() && !current.login.fromEnvironment() && edits.login.isEmpty())
        problems.login = QStringLiteral("впишите логин учётной записи Kvilon");

    if (current.digest.fromEnvironment() ||
        (edits.password.isEmpty() && edits.passwordAgain.isEmpty()))
        return problems;
    if (edits.password != edits.passwordAgain) {
        problems.password = QStringLiteral("пароли в двух полях не совпадают");
    } else if (loginForPassword(edits, current).isEmpty()) {
        problems.password = QStringLiteral("пароль хранится под логином: сначала впишите логин");
    } else {
        try {
            passwordDigestOf(edits.password);
        } catch (const ECommandError& failure) {
            problems.password = failure.message();
        }
    }
    return problems;
}

QList<SettingsEdit> settingsFileEdits(const AccountEdits& edits, const SettingsReading& current) {
    QList<SettingsEdit> lines;
    const auto add = [&](SettingKey key, const QString& value) {
        const CheckedSetting& now = current[key];
        if (!now.fromEnvironment() && value != now.value)
            lines << SettingsEdit{QString::fromLatin1(settingFileKey(key)), value};
    };
    add(SettingKey::ServiceAddress, edits.serviceAddress);
    add(SettingKey::Login, edits.login);
    add(SettingKey::DigestPageAddress, edits.digestPageAddress);
    return lines;
}

QString sourceText(const CheckedSetting& setting) {
    switch (setting.source.origin) {
    case SettingOrigin::Default:
        return QStringLiteral("сейчас: значение по умолчанию");
    case SettingOrigin::File:
        return QStringLiteral("сейчас: из файла настроек, ключ %1").arg(setting.source.name);
    case SettingOrigin::Environment:
        return QStringLiteral("задано переменной окружения %1: агент берёт значение из неё, "
                              "здесь оно не меняется")
            .arg(setting.source.name);
    case SettingOrigin::Keyring:
        return QStringLiteral("сейчас: из связки ключей");
    }
    return {};
}
