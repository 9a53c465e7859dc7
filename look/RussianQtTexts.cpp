// Qt's Russian translation, loaded once for the program, and the parser's texts and the options
// both programs share, in our own words.
#include "RussianQtTexts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <cstring>
#include <memory>

bool loadRussianQtTexts(QCoreApplication& app) {
    // The program speaks Russian everywhere, so the system's locale does not choose this.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    translator.release()->setParent(&app);
    return true;
}

namespace {

// Each text QCommandLineParser translates, as Qt 6 writes it, and the program's words for it.
// Errors are written like the program's own error lines: lower case, no full stop, after the
// program's name.
struct ParserText {
    const char* source;
    const char* russian;
};
const ParserText kParserTexts[] = {
    {"Usage: %1", "Использование: %1"},
    {"[options]", "[параметры]"},
    {"Options:", "Параметры:"},
    {"Arguments:", "Аргументы:"},
    {"Displays help on commandline options.", "Показать справку по параметрам."},
    {"Displays help including Qt specific options.", "Показать справку, включая параметры Qt."},
    {"Displays version information.", "Показать версию."},
    {"Unknown option '%1'.", "неизвестный параметр «%1»"},
    {"Unknown options: %1.", "неизвестные параметры: %1"},
    {"Missing value after '%1'.", "нет значения после «%1»"},
    {"Unexpected value after '%1'.", "параметр «%1» не принимает значения"},
};

} // namespace

RussianParserTexts::RussianParserTexts() {
    QCoreApplication::installTranslator(this);
}

RussianParserTexts::~RussianParserTexts() {
    QCoreApplication::removeTranslator(this);
}

QString RussianParserTexts::translate(const char* context, const char* sourceText,
                                      const char* /*disambiguation*/, int /*n*/) const {
    if (!context || !sourceText || std::strcmp(context, "QCommandLineParser") != 0)
        return {};
    for (const ParserText& text : kParserTexts)
        if (std::strcmp(text.source, sourceText) == 0)
            return QString::fromUtf8(text.russian);
    return {};
}

QCommandLineOption helpOption() {
    return QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Показать эту справку."));
}

QCommandLineOption versionOption() {
    return QCommandLineOption(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                              QStringLiteral("Показать версию."));
}

QString usageProblem(QCommandLineParser& parser, const QStringList& arguments) {
    if (!parser.parse(arguments))
        return parser.errorText();
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("лишний параметр: ") + parser.positionalArguments().front();
    return QString();
}
