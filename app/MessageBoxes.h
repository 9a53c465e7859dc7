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

// The least width of a box, so that the window manager's caption shows its whole title.
int minimumBoxWidth(const QString& title);

// The boxes keep their "OK" whatever language Qt's own texts are in; the two boxes of a running
// program stay off the taskbar, which has the login window's entry only.
class QtMessageBoxes final : public MessageBoxes {
public:
    void simple(const QString& title, const QString& text) override;
    void error(const QString& title, const QString& text) override;
    void startupFailure(const QString& text) override;
};
