// Qt's own texts (context menus, standard buttons, dialogs, the command-line parser's usage and
// errors) in Russian, like the rest of the program, whatever the system's language.
#pragma once

#include <QCommandLineOption>
#include <QTranslator>

class QCommandLineParser;
class QCoreApplication;

// Installs Qt's Russian translation (Debian's qt6-translations-l10n) into the application;
// returns false when it is not installed, and Qt's texts stay English.
bool loadRussianQtTexts(QCoreApplication& app);

// The command-line parser's texts (the usage's headings, its errors, the descriptions of its
// standard options) in the program's own Russian words, the same on every platform and whether
// or not Qt's translation is installed. Installed into the application while it lives, ahead of
// any translation installed before it; the application must exist.
class RussianParserTexts final : public QTranslator {
public:
    RussianParserTexts();
    ~RussianParserTexts() override;
    Q_DISABLE_COPY_MOVE(RussianParserTexts)

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
};

// The -h/--help and -v/--version options that both programs offer.
QCommandLineOption helpOption();
QCommandLineOption versionOption();

// Parses `arguments` with `parser`: the usage problem to show (the parser's own error, or an
// argument that is no option), or an empty string when they parse.
QString usageProblem(QCommandLineParser& parser, const QStringList& arguments);
