// Option parsing with QCommandLineParser, and the options' work.
#include "CommandLine.h"

#include "PasswordKeyring.h"
#include "SettingsSources.h"
#include "TerminalPassword.h"

#include <QCommandLineParser>
#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

QString originText(const SourcedSettings& sourced, const SettingSource& source) {
    switch (source.origin) {
    case SettingOrigin::Default:
        return QStringLiteral("по умолчанию");
    case SettingOrigin::File:
        return QStringLiteral("файл настроек, ключ ") + source.name;
    case SettingOrigin::Environment:
        return QStringLiteral("переменная ") + source.name;
    case SettingOrigin::Keyring:
        return QStringLiteral("связка ключей, служба %1, логин %2")
            .arg(source.name, sourced.settings.accountLogin);
    }
    return {};
}

int showSettings(const SettingsInput& input) {
    const SourcedSettings sourced = readSettings(input);
    const Settings& settings = sourced.settings;
    QString text =
        QStringLiteral("Файл настроек: %1%2\n")
            .arg(input.filePath, sourced.fileFound ? QString() : QStringLiteral(" (файла нет)"));
    const auto line = [&](const char* name, const QString& value, const SettingSource& source) {
        text += QStringLiteral("%1 = %2  (%3)\n")
                    .arg(QLatin1String(name), value, originText(sourced, source));
    };
    line("service_url", settings.serviceBaseAddress, sourced.serviceBaseAddress);
    line("login", settings.accountLogin, sourced.accountLogin);
    line("password_md5",
         settings.passwordDigest.isEmpty() ? QStringLiteral("не задан") : QStringLiteral("задан"),
         sourced.passwordDigest);
    line("digest_url", settings.digestPageAddress, sourced.digestPageAddress);
    print(stdout, text);
    for (const QString& note : sourced.notes)
        printError(note);
    return 0;
}

QString configuredLogin(const SettingsInput& input) {
    SettingsInput withoutKeyring = input;
    withoutKeyring.keyring = nullptr;
    const SourcedSettings sourced = readSettings(withoutKeyring);
    if (sourced.settings.accountLogin.isEmpty())
        throw ECommandError(QStringLiteral("логин не задан: впишите login=ЛОГИН в %1 или задайте "
                                           "переменную KVILON_LOGIN")
                                .arg(input.filePath));
    return sourced.settings.accountLogin;
}

int setPassword(const SettingsInput& input, PasswordKeyring& keyring) {
    const QString login = configuredLogin(input);
    QByteArray password = readPasswordLine(QStringLiteral("Пароль для логина %1: ").arg(login));
    const QString digest = passwordDigest(password);
    password.fill('\0');
    keyring.storeDigest(login, digest);
    print(stdout, QStringLiteral("MD5 пароля для логина %1 сохранён в связке ключей рабочего "
                                 "стола (служба %2, ключ %1)\n")
                      .arg(login, kKeyringService));
    return 0;
}

int forgetPassword(const SettingsInput& input, PasswordKeyring& keyring) {
    const QString login = configuredLogin(input);
    const bool removed = keyring.forgetDigest(login);
    print(stdout, (removed ? QStringLiteral("MD5 пароля для логина %1 удалён из связки ключей "
                                            "рабочего стола (служба %2)\n")
                           : QStringLiteral("в связке ключей рабочего стола нет пароля для "
                                            "логина %1 (служба %2)\n"))
                      .arg(login, kKeyringService));
    return 0;
}

} // namespace

void printError(const QString& text) {
    QString line = text;
    for (QChar& c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    print(stderr, QStringLiteral("kvilon-agent: ") + line + QLatin1Char('\n'));
}

int runCommandLine(const QStringList& arguments, const SettingsInput& input,
                   PasswordKeyring& keyring) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Kvilon агент: настольный агент почтового сервиса Kvilon.\n"
                       "Без параметров открывает окно входа. Настройки: %1 и переменные "
                       "KVILON_SERVICE_URL, KVILON_LOGIN, KVILON_PASSWORD_MD5, "
                       "KVILON_DIGEST_URL.")
            .arg(input.filePath));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Показать эту справку."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Показать версию."));
    const QCommandLineOption show(QStringLiteral("show-settings"),
                                  QStringLiteral("Показать настройки и откуда взято каждое "
                                                 "значение; пароль: только задан он или нет."));
    const QCommandLineOption set(
        QStringLiteral("set-password"),
        QStringLiteral("Спросить пароль (без эха; без терминала: одну строку со стандартного "
                       "ввода) и сохранить его MD5 в связке ключей рабочего стола для логина "
                       "из настроек."));
    const QCommandLineOption forget(
        QStringLiteral("forget-password"),
        QStringLiteral("Удалить MD5 пароля логина из связки ключей рабочего стола."));
    parser.addOptions({help, version, show, set, forget});

    const auto usageError = [&](const QString& what) {
        printError(what);
        print(stderr, parser.helpText());
        return 2;
    };
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("лишний параметр: ") +
                          parser.positionalArguments().front());
    int chosen = 0;
    for (const QCommandLineOption* option : {&help, &version, &show, &set, &forget})
        chosen += parser.isSet(*option) ? 1 : 0;
    if (chosen != 1)
        return usageError(QStringLiteral("нужен один параметр"));

    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("Kvilon агент 1.0\n"));
        return 0;
    }
    try {
        if (parser.isSet(show))
            return showSettings(input);
        if (parser.isSet(set))
            return setPassword(input, keyring);
        return forgetPassword(input, keyring);
    } catch (const ECommandError& failure) {
        printError(failure.message());
        return 1;
    }
}
