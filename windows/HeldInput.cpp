// The held-input queue and the filter that fills it while a command waits.
#include "HeldInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <deque>
#include <memory>

namespace heldinput {

namespace {

const char* const kEndsProgram = "kvilonEndsProgram";

// An event for a window, or a command; exactly one of them is set.
struct Held {
    QPointer<QWindow> window;
    std::unique_ptr<QEvent> event;
    std::function<void()> command;
};

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Everything here lives on the user-interface thread.
class Queue final : public QObject {
public:
    std::deque<Held> held;
    int holdDepth = 0;
    int pauses = 0;
    bool replaying = false;
    // The end control a held-back press landed on, for the release that makes it a click.
    QPointer<QAbstractButton> pressedEndControl;

    bool holdsKeysOrButtons() const {
        for (const Held& entry : held)
            if (entry.event && entry.event->type() != QEvent::MouseMove)
                return true;
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Platform input reaches a window object first; that is where it is taken.
        if (holdDepth == 0 || !watched->isWindowType() || !event->spontaneous() ||
            !isInput(event->type()))
            return false;
        // An open menu takes its input as it comes: it only navigates until an item is picked.
        if (QApplication::activePopupWidget())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        QWidget* top = topLevelOf(window);
        if (event->type() == QEvent::Close && top && isEndControl(top))
            return false;
        if (takesEndClick(top, event))
            return true;
        held.push_back(Held{window, std::unique_ptr<QEvent>(event->clone()), {}});
        return true;
    }

private:
    static QWidget* topLevelOf(const QWindow* window) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window)
                return widget;
        return nullptr;
    }

    static QAbstractButton* endControlAt(QWidget* top, QPointF position) {
        if (!top)
            return nullptr;
        for (QWidget* widget = top->childAt(position.toPoint()); widget;
             widget = widget->parentWidget()) {
            auto* button = qobject_cast<QAbstractButton*>(widget);
            if (button && isEndControl(button) && button->isEnabled() && button->isVisible())
                return button;
        }
        return nullptr;
    }

    // A click (press and release on the same control, or Space, Enter or Return on the focused
    // one while no earlier key or click is held) on a control that ends the program is taken at
    // once; the control's own command ends the wait.
    bool takesEndClick(QWidget* top, QEvent* event) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            QAbstractButton* button =
                mouse->button() == Qt::LeftButton ? endControlAt(top, mouse->position()) : nullptr;
            pressedEndControl = button;
            return button != nullptr;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!pressedEndControl || mouse->button() != Qt::LeftButton)
                return false;
            QPointer<QAbstractButton> pressed = pressedEndControl;
            pressedEndControl = nullptr;
            if (endControlAt(top, mouse->position()) == pressed)
                pressed->click();
            return true;
        }
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool clickKey = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                                  key->key() == Qt::Key_Enter;
            auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            if (!clickKey || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
                !button || !isEndControl(button) || !button->isEnabled() || holdsKeysOrButtons())
                return false;
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
        default:
            return false;
        }
    }
};

Queue& queue() {
    // Created with the first wait, on the user-interface thread, and kept for the program's life.
    static Queue* const instance = new Queue;
    return *instance;
}

} // namespace

void markEndControl(QObject* control) {
    control->setProperty(kEndsProgram, true);
}

bool isEndControl(const QObject* control) {
    return control->property(kEndsProgram).toBool();
}

Holding::Holding() {
    Queue& q = queue();
    if (q.holdDepth++ == 0)
        qApp->installEventFilter(&q);
}

Holding::~Holding() {
    Queue& q = queue();
    if (--q.holdDepth == 0) {
        qApp->removeEventFilter(&q);
        q.pressedEndControl = nullptr;
    }
}

bool isHolding() {
    return queue().holdDepth > 0;
}

void holdCommand(std::function<void()> command) {
    queue().held.push_back(Held{{}, {}, std::move(command)});
}

Pause::Pause() {
    ++queue().pauses;
}

Pause::~Pause() {
    --queue().pauses;
}

void replay() {
    Queue& q = queue();
    if (q.replaying)
        return;
    q.replaying = true;
    while (!q.held.empty() && q.pauses == 0 && q.holdDepth == 0 &&
           !QApplication::activeModalWidget()) {
        Held next = std::move(q.held.front());
        q.held.pop_front();
        if (next.command)
            next.command();
        else if (next.window)
            QCoreApplication::sendEvent(next.window, next.event.get());
    }
    q.replaying = false;
}

void drop() {
    queue().held.clear();
}

int heldCount() {
    return int(queue().held.size());
}

} // namespace heldinput
