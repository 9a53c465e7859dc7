// The set-up tool's options, parsed with QCommandLineParser in the program's Russian words.
#include "SetupOptions.h"

#include "RussianQtTexts.h"
#include "TerminalOutput.h"

#include <QCommandLineParser>
#include <cstdio>

namespace {

// Returns only 0 or 2. The third exit code, for output that could not be written, comes from the
// check that runSetupOptions wraps around this call.
int runOptions(const QStringList& arguments) {
    const RussianParserTexts parserTexts;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Kvilon агент — учётная запись: окно, в котором задаются логин агента\n"
                       "kvilon-agent, адрес сервиса, адрес страницы MD5 и пароль.\n"
                       "Без параметров открывает это окно."));
    const QCommandLineOption help = helpOption();
    const QCommandLineOption version = versionOption();
    parser.addOptions({help, version});

    const auto usageError = [&](const QString& what) {
        printSetupError(what);
        printText(stderr, parser.helpText());
        return 2;
    };
    // This has to come before the isSet calls, which mean something only once the arguments have
    // been parsed.
    if (const QString problem = usageProblem(parser, arguments); !problem.isEmpty())
        return usageError(problem);
    // Equal answers mean that both options or neither were given: "--help --version" compares true
    // with true, an empty list false with false. Both end as usage errors, so exactly one option
    // is left below.
    if (parser.isSet(help) == parser.isSet(version))
        return usageError(QStringLiteral("нужен один параметр"));
    if (parser.isSet(help))
        printText(stdout, parser.helpText());
    else
        printText(stdout, QStringLiteral("Kvilon агент — учётная запись " KVILON_VERSION "\n"));
    return 0;
}

} // namespace

void printSetupError(const QString& text) {
    printErrorLine(QStringLiteral("kvilon-agent-setup"), text);
}

int runSetupOptions(const QStringList& arguments) {
    return withStandardOutputChecked(runOptions(arguments), printSetupError);
}
