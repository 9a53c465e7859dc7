// The wait cursor for a command that blocks for long enough to be seen: shown once the command
// has waited kBusyCursorDelay (while the event loop turns inside a wait), then kept until the
// command ends, and taken back however it ends. A short wait never touches the cursor.
#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <chrono>

inline constexpr std::chrono::milliseconds kBusyCursorDelay{150};

class BusyCursor final {
    Q_DISABLE_COPY_MOVE(BusyCursor)

public:
    BusyCursor() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            shown_ = true;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        });
        timer_.start(kBusyCursorDelay);
    }
    ~BusyCursor() {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    QTimer timer_;
    bool shown_ = false;
};
