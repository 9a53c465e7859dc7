// The set-up tool's options, parsed with QCommandLineParser in the program's Russian words.
#include "SetupOptions.h"

#include "RussianQtTexts.h"
#include "TerminalText.h"

#include <QCommandLineParser>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void print(std::FILE* stream, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fputs(web::terminal::escaped(std::string_view(utf8.constData(), size_t(utf8.size())),
                                      web::terminal::Encoding::Utf8, web::terminal::LineBreaks::Lf)
                   .c_str(),
               stream);
}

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
        print(stderr, parser.helpText());
        return 2;
    };
    if (const QString problem = usageProblem(parser, arguments); !problem.isEmpty())
        return usageError(problem);
    if (parser.isSet(help) == parser.isSet(version))
        return usageError(QStringLiteral("нужен один параметр"));
    if (parser.isSet(help))
        print(stdout, parser.helpText());
    else
        print(stdout, QStringLiteral("Kvilon агент — учётная запись " KVILON_VERSION "\n"));
    return 0;
}

} // namespace

void printSetupError(const QString& text) {
    const QByteArray utf8 = (QStringLiteral("kvilon-agent-setup: ") + text).toUtf8();
    std::fputs(web::terminal::escaped(std::string_view(utf8.constData(), size_t(utf8.size())),
                                      web::terminal::Encoding::Utf8)
                   .append("\n")
                   .c_str(),
               stderr);
}

int runSetupOptions(const QStringList& arguments) {
    const int code = runOptions(arguments);
    // Output that did not reach its reader (a full disk, a closed pipe) is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const int error = errno;
        printSetupError(QStringLiteral("не удалось записать стандартный вывод: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(error))));
        return 1;
    }
    return code;
}
