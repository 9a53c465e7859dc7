// Keeping windows within the screen's available area.
#include "Placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

int placeAlong(int start, int length, int areaStart, int areaLength) {
    if (length >= areaLength)
        return areaStart;
    if (start < areaStart)
        return areaStart;
    if (start + length > areaStart + areaLength)
        return areaStart + areaLength - length;
    return start;
}

// Puts the window's outer corner at `corner`. A window not yet created takes its position as the
// frame's; a created one is told so explicitly.
void moveOuterCorner(QWidget* window, QPoint corner) {
    if (QWindow* handle = window->windowHandle())
        handle->setFramePosition(corner);
    else
        window->move(corner);
}

// After the first show: the frame the window manager really drew, checked once. At the first
// expose the frame's margins are known, while the window's own geometry may still be the one
// asked for, so the frame is reckoned from the corner the window was placed at.
class FirstFrameCheck final : public QObject {
public:
    FirstFrameCheck(QWidget* window, QPoint corner)
        : QObject(window), window_(window), corner_(corner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The native window exists once the window is shown; its first expose comes after the
        // window manager has put its frame around it.
        if (watched == window_ && event->type() == QEvent::Show) {
            window_->removeEventFilter(this);
            if (QWindow* handle = window_->windowHandle())
                handle->installEventFilter(this);
            else
                deleteLater();
            return false;
        }
        if (watched != window_ && event->type() == QEvent::Expose) {
            const QMargins margins = window_->windowHandle()->frameMargins();
            const QRect frame(corner_, window_->size().grownBy(margins));
            if (QScreen* screen = window_->screen()) {
                const QPoint corner = placeInside(frame, screen->availableGeometry());
                if (corner != corner_)
                    window_->windowHandle()->setFramePosition(corner);
            }
            watched->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
    QPoint corner_;
};

} // namespace

QPoint placeInside(const QRect& frame, const QRect& available) {
    return {placeAlong(frame.left(), frame.width(), available.left(), available.width()),
            placeAlong(frame.top(), frame.height(), available.top(), available.height())};
}

QScreen* screenOf(const QWidget* window) {
    if (QScreen* screen = QGuiApplication::screenAt(window->pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

void placeForFirstShow(QWidget* window) {
    QScreen* screen = screenOf(window);
    if (!screen)
        return;
    // A window that takes the size of its contents (the login window) takes it now: resized
    // after its native window exists, it would have its client area, not its frame, at the place.
    if (QLayout* layout = window->layout())
        layout->activate();
    const QRect frame(window->pos(), window->size().grownBy(kExpectedFrameMargins));
    const QPoint corner = placeInside(frame, screen->availableGeometry());
    moveOuterCorner(window, corner);
    window->installEventFilter(new FirstFrameCheck(window, corner));
}

void centreForFirstShow(QWidget* window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (QLayout* layout = window->layout())
        layout->activate();
    window->adjustSize();
    QRect frame(QPoint(), window->size().grownBy(kExpectedFrameMargins));
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
    placeForFirstShow(window);
}
