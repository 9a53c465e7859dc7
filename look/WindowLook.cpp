// The style and the window font for every window.
#include "WindowLook.h"

#include "WindowFont.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

const char* const kWindowFamily = "MS Sans Serif";
const char* const kScalableFamily = "Liberation Sans";
// Metric-compatible with "Liberation Sans" (Debian's fonts-croscore), where that is missing.
const char* const kScalableFallback = "Arimo";
// Windows has neither; Arial measures as they do.
const char* const kScalableSystemFace = "Arial";
constexpr int kWindowPointSize = 8;
constexpr double kLayoutDpi = 96;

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

bool needsScalableFont(double devicePixelRatio, double logicalDpi) {
    return std::abs(devicePixelRatio - 1) > 0.01 || std::abs(logicalDpi - kLayoutDpi) > 0.5;
}

bool screenNeedsScalableFont() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && needsScalableFont(screen->devicePixelRatio(), screen->logicalDotsPerInch());
}

bool applyWindowLook(QApplication& app) {
    app.setStyle(new ClassicStyle);
    QFont::insertSubstitutions(kScalableFamily, {kScalableFallback, kScalableSystemFace});

    // On a scaled screen the bitmap face is not loaded at all, so that every text that names it,
    // menus and boxes included, falls to the scalable stand-in.
    static const bool loaded =
        !screenNeedsScalableFont() && loadWindowFont(QString::fromLatin1(kWindowFamily));
    if (!loaded)
        QFont::insertSubstitution(kWindowFamily, kScalableFamily);

    // Named outright as well: where the bitmap face is the system's own (Windows), a substitution
    // never applies.
    QFont font(loaded ? kWindowFamily : kScalableFamily);
    font.setPointSize(kWindowPointSize);
    app.setFont(font);
    return loaded;
}

namespace {

// The stand-in face measures a pixel or two wider than the bitmap one in a few texts. A
// one-line caption sized to its text in the layout grows to its text instead of being cut, as
// a caption that sizes itself does; its alignment says which way.
void fitCaptionToText(QLabel* label) {
    if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
        return;
    const QFontMetricsF metrics(label->font());
    const QString text = label->text();
    const int needed = int(
        std::ceil(std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right())));
    const int extra = needed - label->contentsRect().width();
    if (extra <= 0)
        return;
    QRect geometry = label->geometry();
    const Qt::Alignment alignment = label->alignment();
    if (alignment & Qt::AlignRight)
        geometry.setLeft(geometry.left() - extra);
    else if (alignment & Qt::AlignHCenter)
        geometry.adjust(-extra / 2, 0, extra - extra / 2, 0);
    else
        geometry.setRight(geometry.right() + extra);
    label->setGeometry(geometry);
}

} // namespace

void applyWindowFonts(QWidget* window) {
    const bool scaled = screenNeedsScalableFont();
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        auto* label = qobject_cast<QLabel*>(control);
        if (label && scaled && !label->pixmap().isNull())
            label->setPixmap(pictureForScreen(label->pixmap()));
        if (!control->testAttribute(Qt::WA_SetFont))
            continue;
        QFont font = control->font();
        if (font.family() == QLatin1String(kWindowFamily) &&
            (scaled || font.pointSize() != kWindowPointSize)) {
            font.setFamily(QString::fromLatin1(kScalableFamily));
            control->setFont(font);
        }
    }
    if (scaled)
        for (QLabel* label : window->findChildren<QLabel*>())
            fitCaptionToText(label);
}

QPixmap pictureForScreen(const QPixmap& picture) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1;
    if (std::abs(ratio - 1) <= 0.01 || picture.isNull() || picture.devicePixelRatio() != 1)
        return picture;
    QPixmap scaled =
        picture.scaled(picture.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}
