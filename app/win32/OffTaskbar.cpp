// Owned windows: Windows gives a window with an owner no taskbar button of its own. The four
// windows besides the login window are owned by one hidden window of the program, which is never
// shown, so none of them is held above another or above the login window; the login window keeps
// the program's one entry, with the title as its caption and the program's icon. A box is owned
// by the window it belongs to, so that it stays above that window, and by the hidden window when
// no window of the program was active.
#include "OffTaskbar.h"

#include "Shell.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

QWindow* hiddenOwner = nullptr;

QWindow* owner() {
    if (!hiddenOwner) {
        hiddenOwner = new QWindow;
        hiddenOwner->setTitle(kApplicationTitle);
        hiddenOwner->create(); // a window handle, never shown
        // Before the platform goes: the windows it owns are gone by then.
        qAddPostRoutine([] {
            delete hiddenOwner;
            hiddenOwner = nullptr;
        });
    }
    return hiddenOwner;
}

// Qt creates the native window before the show event and gives it the owner when it maps it.
class OwnOnShow final : public QObject {
public:
    OwnOnShow(QWidget* window, QWidget* belongsTo) : QObject(window), belongsTo_(belongsTo) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* window = qobject_cast<QWidget*>(watched);
                window && window->isWindow() && window->windowHandle()) {
                QWindow* by =
                    belongsTo_ && belongsTo_->isVisible() ? belongsTo_->windowHandle() : nullptr;
                window->windowHandle()->setTransientParent(by ? by : owner());
            }
        return false;
    }

private:
    QPointer<QWidget> belongsTo_;
};

} // namespace

void keepOffTaskbar(QWidget* window) {
    window->installEventFilter(new OwnOnShow(window, nullptr));
}

void keepBoxOffTaskbar(QWidget* box, QWidget* belongsTo) {
    box->installEventFilter(new OwnOnShow(box, belongsTo ? belongsTo->window() : nullptr));
}
