// The wait cursor for as long as a command blocks the user-interface thread, taken back however
// the command ends.
#pragma once

#include <QGuiApplication>

class BusyCursor final {
    Q_DISABLE_COPY_MOVE(BusyCursor)

public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};
