// The program's boxes behind one interface, so that tests can record them instead of showing
// a modal dialog.
#pragma once

#include <QString>

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // No icon, one "OK" that both Enter and Escape press.
    virtual void simple(const QString& title, const QString& text) = 0;
    // Stop icon, one "OK".
    virtual void error(const QString& title, const QString& text) = 0;
    // Start-up failed before any window appeared.
    virtual void startupFailure(const QString& text) = 0;
};

class QtMessageBoxes final : public MessageBoxes {
public:
    void simple(const QString& title, const QString& text) override;
    void error(const QString& title, const QString& text) override;
    void startupFailure(const QString& text) override;
};
