// Loads the window font by path: fontconfig hides bitmap-era fonts, so the file is added to the
// application's own font database instead.
#include "WindowLook.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

const char* const kWindowFontFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";
const char* const kWindowFamily = "MS Sans Serif";
const char* const kScalableFamily = "Liberation Sans";
constexpr int kWindowPointSize = 8;

// The "Windows" style, with password fields showing "*" for every character.
class ClassicStyle final : public QProxyStyle {
public:
    ClassicStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// The pictures live in this library; a static library's resources must be registered by hand.
static void registerResources() { Q_INIT_RESOURCE(resources); }

bool applyWindowLook(QApplication& app) {
    registerResources();
    app.setStyle(new ClassicStyle);

    static const bool loaded = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kWindowFontFile));
        return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(kWindowFamily);
    }();
    if (!loaded)
        QFont::insertSubstitution(kWindowFamily, kScalableFamily);

    QFont font(kWindowFamily);
    font.setPointSize(kWindowPointSize);
    app.setFont(font);
    return loaded;
}

void applyWindowFonts(QWidget* window) {
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (!control->testAttribute(Qt::WA_SetFont))
            continue;
        QFont font = control->font();
        if (font.family() == QLatin1String(kWindowFamily) &&
            font.pointSize() != kWindowPointSize) {
            font.setFamily(QString::fromLatin1(kScalableFamily));
            control->setFont(font);
        }
    }
}
