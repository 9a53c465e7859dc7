// The colours of a window and its texts, chosen again on every change of the desktop's palette.
#include "WindowColours.h"

#include "Contrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace {

// A control's laid-out text colour, read from its layout or given by setTextColour; an invalid
// colour for a text in the face's own colour.
const char* const kLaidOutText = "kvilonLaidOutTextColour";

// A set bit in the resolve mask marks a role set explicitly on this palette, not inherited. For
// QPalette::Text, role 6, the bit tested is 1 << 6 = 64.
bool laidOutFor(const QPalette& palette, QPalette::ColorRole role) {
    return palette.resolveMask() & (QPalette::ResolveMask(1) << role);
}

QPalette::ColorRole backgroundRoleOf(const QWidget* control) {
    if (qobject_cast<const QPushButton*>(control))
        return QPalette::Button;
    if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control) ||
        qobject_cast<const QTextEdit*>(control))
        return QPalette::Base;
    return QPalette::NoRole;
}

// Push buttons and fields answer with their own background. For other controls the walk starts at
// the control itself, so a label that fills its background counts, and it stops at the window at
// the latest, never going on to a parent window.
QColor behind(const QWidget* control, QPalette::ColorGroup group) {
    const QPalette::ColorRole own = backgroundRoleOf(control);
    if (own != QPalette::NoRole)
        return control->palette().color(group, own);
    for (const QWidget* widget = control; widget; widget = widget->parentWidget())
        if (widget->autoFillBackground() || widget->isWindow())
            return widget->palette().color(group, widget->backgroundRole());
    return control->palette().color(group, QPalette::Window);
}

const char* const kKeeperName = "colourKeeper";

// Watches one window for changes of the desktop's palette and colours it again.
class ColourKeeper final : public QObject {
public:
    // The window is the parent, so the keeper is deleted with it; the object name is how keeperOf
    // finds it again.
    ColourKeeper(QWidget* window, ClientColour client)
        : QObject(window), window_(window), client_(client) {
        setObjectName(QString::fromLatin1(kKeeperName));
        window->installEventFilter(this);
    }

    void colourWindow() {
        // Asked of the application, not of the window, whose own palette this method overwrites
        // below.
        const QPalette desktop = QGuiApplication::palette();
        bool light = false;
        if (client_.colour.isValid()) {
            const QColor fixed = client_.colour;
            // One of the two texts failing is enough: the light face is taken whole, never for one
            // role alone.
            light = contrastRatio(desktop.color(QPalette::Active, QPalette::WindowText), fixed) <
                        kReadableContrast ||
                    contrastRatio(desktop.color(QPalette::Active, QPalette::Text), fixed) <
                        kReadableContrast;
        }
        face_ = light ? lightFace() : desktop;
        // An empty palette has nothing set, so apart from Window the roles go on following the
        // desktop.
        QPalette palette = light ? lightFace() : QPalette();
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Window,
                             client_.colour.isValid() ? client_.colour
                                                      : face_.color(group, client_.role));
        // Set before the controls are coloured, because behind() may read this window's palette to
        // find what a text stands on.
        window_->setPalette(palette);
        for (QWidget* control : window_->findChildren<QWidget*>())
            colourControl(control);
    }

    void colourControl(QWidget* control) const {
        QPalette::ColorRole role;
        if (!textRole(control, &role))
            return;
        // Read only once: the setPalette below sets the role on the control, so a later pass would
        // take the adjusted colour for the laid-out one. A QVariant holding an invalid QColor is
        // itself valid, so "the face's own colour" is remembered as well.
        if (!control->property(kLaidOutText).isValid())
            control->setProperty(kLaidOutText, laidOutFor(control->palette(), role)
                                                   ? control->palette().color(role)
                                                   : QColor());
        const QColor laidOut = control->property(kLaidOutText).value<QColor>();
        QPalette palette = control->palette();
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            // Greyed texts in the face's colours stay greyed as the face greys them.
            if (group == QPalette::Disabled && !laidOut.isValid()) {
                palette.setColor(group, role, face_.color(group, role));
                continue;
            }
            // Every pass starts again from the face or the laid-out colour, not from the last
            // result, so repeated palette changes do not add up.
            const QColor plain = face_.color(group, role);
            palette.setColor(
                group, role,
                readableTextColour(laidOut.isValid() ? laidOut : plain, behind(control, group),
                                   laidOut.isValid() ? keptContrastFor(laidOut) : kReadableContrast,
                                   plain));
        }
        // Selected text in a field reads on the selection as well: the selection keeps its hue
        // and goes as much darker or lighter as the desktop's selected-text colour needs.
        if (role == QPalette::Text)
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                // Taken from the face for the same reason: the control's own Highlight may already
                // be an adjusted one.
                const QColor selection = face_.color(group, QPalette::Highlight);
                palette.setColor(group, QPalette::Highlight,
                                 readableTextColour(selection,
                                                    face_.color(group, QPalette::HighlightedText),
                                                    kReadableContrast, selection));
            }
        control->setPalette(palette);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The setPalette calls made while colouring send PaletteChange, a different event, so
        // colouring does not set itself off again.
        if (watched == window_ && event->type() == QEvent::ApplicationPaletteChange)
            colourWindow();
        // The event is not consumed, so the window handles it too.
        return false;
    }

private:
    QWidget* window_;
    ClientColour client_;
    QPalette face_;
};

// Only direct children are searched, so a keeper belonging to a window nested in this one is not
// taken for its own. The cast gives null when another kind of object bears the name.
ColourKeeper* keeperOf(QWidget* window) {
    return dynamic_cast<ColourKeeper*>(
        window->findChild<QObject*>(QString::fromLatin1(kKeeperName), Qt::FindDirectChildrenOnly));
}

} // namespace

// Push buttons are tested first because they are abstract buttons too and would otherwise get
// WindowText. When the result is false, `role` is left untouched.
bool textRole(const QWidget* control, QPalette::ColorRole* role) {
    if (qobject_cast<const QPushButton*>(control))
        *role = QPalette::ButtonText;
    else if (backgroundRoleOf(control) == QPalette::Base)
        *role = QPalette::Text;
    else if (qobject_cast<const QLabel*>(control) || qobject_cast<const QAbstractButton*>(control))
        *role = QPalette::WindowText;
    else
        return false;
    return true;
}

QColor colourBehindText(const QWidget* control) {
    return behind(control, QPalette::Active);
}

// A window has one keeper: a repeated call finds it and colours again instead of stacking a second
// event filter.
void keepColoursReadable(QWidget* window, ClientColour client) {
    ColourKeeper* keeper = keeperOf(window);
    if (!keeper)
        keeper = new ColourKeeper(window, client);
    // Follows construction directly, since colourControl reads face_, which is a default palette
    // until colourWindow has chosen it.
    keeper->colourWindow();
}

void setTextColour(QWidget* control, const QColor& colour) {
    // Stored first, so that colourControl finds the property valid and does not read the colour
    // from the control's palette.
    control->setProperty(kLaidOutText, colour);
    if (!colour.isValid()) {
        // Back to the face's colour: drop what an earlier colour set on the control.
        QPalette palette = control->palette();
        // With the mask cleared, setPalette treats no role as set and the control inherits its
        // colours again.
        palette.setResolveMask(0);
        control->setPalette(palette);
    }
    // Without a keeper the colour is only remembered, and applied once keepColoursReadable is
    // called for the window.
    if (ColourKeeper* keeper = keeperOf(control->window()))
        keeper->colourControl(control);
}
