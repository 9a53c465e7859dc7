// The accessibility factory for the windows and the link label.
#include "AccessibleRoles.h"

#include "ClickableLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

// A top-level window of the program: the role of a window, named by its title unless it has an
// accessible name of its own.
class AccessibleWindow final : public QAccessibleWidget {
public:
    explicit AccessibleWindow(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

// A text that opens a page when clicked: the role of a link, named by its text, and the "press"
// action, which a screen reader uses to follow it.
class AccessibleLink final : public QAccessibleWidget {
public:
    explicit AccessibleLink(ClickableLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << pressAction();
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            emit label()->clicked();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    ClickableLabel* label() const { return static_cast<ClickableLabel*>(widget()); }
};

QAccessibleInterface* programControls(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("ClickableLabel"))
        return new AccessibleLink(static_cast<ClickableLabel*>(widget));
    if (widget->isWindow() &&
        (className == QLatin1String("TForm2") || className == QLatin1String("TForm3") ||
         className == QLatin1String("TForm4") || className == QLatin1String("TForm5")))
        return new AccessibleWindow(widget);
    return nullptr;
}

} // namespace

void installAccessibleRoles() {
    static const bool installed = [] {
        QAccessible::installFactory(programControls);
        return true;
    }();
    (void)installed;
}
