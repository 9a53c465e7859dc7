// Option parsing with QCommandLineParser, and the options' work.
#include "CommandLine.h"

#include "KeyringWords.h"
#include "PasswordKeyring.h"
#include "RussianQtTexts.h"
#include "SettingsSources.h"
#include "TerminalOutput.h"
#include "TerminalPassword.h"
#include "Wipe.h"

#include <QCommandLineParser>
#include <QDir>
#include <cstdio>

namespace {

// The names carry no leading dashes. runOptions builds its parser separately from this list, so an
// option added there has to be added here too, or classifyArguments will not be told of it.
const char* const kOwnOptions[] = {
    "h", "help", "v", "version", "show-settings", "set-password", "forget-password"};

// Gives the words in parentheses after each value of --show-settings. For the keyring the entry is
// worked out from the login in `sourced`, not from source.name, which holds only the service
// there.
QString originText(const settings::SourcedSettings& sourced,
                   const settings::SettingSource& source) {
    switch (source.origin) {
    case settings::SettingOrigin::Default:
        return QStringLiteral("по умолчанию");
    case settings::SettingOrigin::File:
        return QStringLiteral("файл настроек, ключ ") + source.name;
    case settings::SettingOrigin::Environment:
        return QStringLiteral("переменная ") + source.name;
    case settings::SettingOrigin::Keyring:
        return settings::keyringWords().name + QStringLiteral(", ") +
               settings::keyringSourceEntry(sourced.settings.accountLogin);
    }
    // Reached only if origin holds none of the four values. The switch has no default label, so a
    // compiler can warn when a new origin is added without a text.
    return {};
}

// The whole text is built before anything is printed, so a setting that makes readSettings throw
// leaves no half-printed list on standard output.
int showSettings(const settings::SettingsInput& input) {
    const settings::SourcedSettings sourced = settings::readSettings(input);
    const Settings& settings = sourced.settings;
    QString text = QStringLiteral("Файл настроек: %1%2\n")
                       .arg(QDir::toNativeSeparators(input.filePath),
                            sourced.fileFound ? QString() : QStringLiteral(" (файла нет)"));
    const auto line = [&](const char* name, const QString& value,
                          const settings::SettingSource& source) {
        // All three values go into one arg() call, which fills the places in a single pass: a "%1"
        // or "%2" inside a setting's value is printed as it stands.
        text += QStringLiteral("%1 = %2  (%3)\n")
                    .arg(QLatin1String(name), value, originText(sourced, source));
    };
    line("service_url", settings.serviceBaseAddress, sourced.serviceBaseAddress);
    line("login", settings.accountLogin, sourced.accountLogin);
    // Shows only whether a digest is set, never the digest itself.
    line("password_md5",
         settings.passwordDigest.isEmpty() ? QStringLiteral("не задан") : QStringLiteral("задан"),
         sourced.passwordDigest);
    line("digest_url", settings.digestPageAddress, sourced.digestPageAddress);
    printText(stdout, text);
    // Notes go to standard error, apart from the list on standard output, and do not change the
    // exit code.
    for (const QString& note : sourced.notes)
        printError(note);
    return 0;
}

// Works on a copy of the input with the keyring taken out, because only the login is wanted and
// readSettings would otherwise go on to look up the digest. The other settings are still checked:
// a malformed digest_url stops --set-password and --forget-password as well.
QString configuredLogin(const settings::SettingsInput& input) {
    settings::SettingsInput withoutKeyring = input;
    withoutKeyring.keyring = nullptr;
    const settings::SourcedSettings sourced = settings::readSettings(withoutKeyring);
    if (sourced.settings.accountLogin.isEmpty())
        throw ECommandError(settings::missingLoginText(input.filePath));
    return sourced.settings.accountLogin;
}

// The login is settled before the prompt, so nobody types a password that then has no login to be
// stored under.
int setPassword(const settings::SettingsInput& input, settings::PasswordKeyring& keyring) {
    const QString login = configuredLogin(input);
    QString digest;
    // Set up before the digest is filled, so that it covers the way out by an exception from
    // storeDigest as well as the normal return.
    const core::WipedOnExit wipedDigest(digest);
    {
        // The inner block ends the password's life as soon as its MD5 is made; only the digest is
        // still held while the keyring is called.
        QByteArray password = readPasswordLine(QStringLiteral("Пароль для логина %1: ").arg(login));
        const core::WipedOnExit wipedPassword(password);
        digest = passwordDigest(password);
    }
    keyring.storeDigest(login, digest);
    printText(stdout, QStringLiteral("MD5 пароля для логина %1 сохранён %2 (%3)\n")
                          .arg(login, settings::keyringWords().in, settings::keyringEntry(login)));
    return 0;
}

// Finding nothing to remove is not a failure: both outcomes return 0 and differ only in the text
// printed.
int forgetPassword(const settings::SettingsInput& input, settings::PasswordKeyring& keyring) {
    const QString login = configuredLogin(input);
    const bool removed = keyring.forgetDigest(login);
    const settings::KeyringWords& words = settings::keyringWords();
    // The second text uses %2 before %1. Places are filled by number, not by position, so both
    // texts take the login first and the keyring's words second.
    printText(stdout, (removed ? QStringLiteral("MD5 пароля для логина %1 удалён %2 (служба %3)\n")
                                     .arg(login, words.from, settings::kKeyringService)
                               : QStringLiteral("%2 нет пароля для логина %1 (служба %3)\n")
                                     .arg(login, words.in, settings::kKeyringService)));
    return 0;
}

} // namespace

ArgumentKind classifyArguments(int argc, const char* const* argv) {
    return classifyArguments(argc, argv, kOwnOptions);
}

namespace {

// Usage is checked first, then help and version are answered, and only then are settings read.
// That order keeps --help and --version working when the settings file is broken.
int runOptions(const QStringList& arguments, const settings::SettingsInput& input,
               settings::PasswordKeyring& keyring) {
    const RussianParserTexts parserTexts;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Kvilon агент: настольный агент почтового сервиса Kvilon.\n"
                       "Без параметров открывает окно входа.\n"
                       "Настройки: переменные KVILON_SERVICE_URL, KVILON_LOGIN,\n"
                       "KVILON_PASSWORD_MD5 и KVILON_DIGEST_URL, файл настроек\n"
                       "%1\n"
                       "и, для пароля, %2.\n"
                       "Учётную запись настраивает kvilon-agent-setup.")
            .arg(QDir::toNativeSeparators(input.filePath), settings::keyringWords().fullName));
    const QCommandLineOption help = helpOption();
    const QCommandLineOption version = versionOption();
    const QCommandLineOption show(QStringLiteral("show-settings"),
                                  QStringLiteral("Показать настройки и откуда взято каждое "
                                                 "значение; пароль: только задан он или нет."));
    const QCommandLineOption set(
        QStringLiteral("set-password"),
        QStringLiteral("Спросить пароль (без эха; без терминала: одну строку со стандартного "
                       "ввода) и сохранить его MD5 %1 для логина из настроек.")
            .arg(settings::keyringWords().in));
    const QCommandLineOption forget(
        QStringLiteral("forget-password"),
        QStringLiteral("Удалить MD5 пароля логина %1.").arg(settings::keyringWords().from));
    parser.addOptions({help, version, show, set, forget});

    // Holds the parser by reference and must be called after addOptions, or the usage text would
    // lack the options.
    const auto usageError = [&](const QString& what) {
        printError(what);
        printText(stderr, parser.helpText());
        return 2;
    };
    if (const QString problem = usageProblem(parser, arguments); !problem.isEmpty())
        return usageError(problem);
    // Counts different options, not how often each is written: "--help --version" makes 2 and no
    // option at all makes 0, and both are refused.
    int chosen = 0;
    for (const QCommandLineOption* option : {&help, &version, &show, &set, &forget})
        chosen += parser.isSet(*option) ? 1 : 0;
    if (chosen != 1)
        return usageError(QStringLiteral("нужен один параметр"));

    if (parser.isSet(help)) {
        printText(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        // The version is joined to the text by the preprocessor, so KVILON_VERSION has to be
        // defined as a quoted string literal.
        printText(stdout, QStringLiteral("Kvilon агент " KVILON_VERSION "\n"));
        return 0;
    }
    try {
        if (parser.isSet(show))
            return showSettings(input);
        if (parser.isSet(set))
            return setPassword(input, keyring);
        // Exactly one of the five options is set and the other four have been ruled out, so this
        // is --forget-password.
        return forgetPassword(input, keyring);
    } catch (const ECommandError& failure) {
        // Only an ECommandError becomes a printed line and exit code 1; an exception of an
        // unrelated type passes on to the caller.
        printError(failure.message());
        return 1;
    }
}

} // namespace

int runCommandLine(const QStringList& arguments, const settings::SettingsInput& input,
                   settings::PasswordKeyring& keyring) {
    // runOptions is evaluated as an argument, so all its output has been written before the check
    // of standard output starts with its exit code.
    return withStandardOutputChecked(runOptions(arguments, input, keyring), printError);
}
