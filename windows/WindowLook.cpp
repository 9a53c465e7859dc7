// The style and the window font for every window.
#include "WindowLook.h"

#include "WindowFont.h"

#include <QApplication>
#include <QFont>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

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

    static const bool loaded = loadWindowFont(QString::fromLatin1(kWindowFamily));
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
