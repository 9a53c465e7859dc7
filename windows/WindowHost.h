// What a window may ask of the application shell: show or close a window, end the program, the
// simple message box, and running a command so that a failure is reported instead of escaping
// into Qt. Windows know the shell only through this, so each can be tested alone.
#pragma once

#include "HeldInput.h"

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

enum class FormId { Login, Account, Author, Settings, Addons };

class WindowHost {
public:
    virtual ~WindowHost() = default;

    // Makes the window visible (or only brings it to the front) and activates it.
    virtual void showForm(FormId form) = 0;
    // Hides a window; closing the main window ends the program.
    virtual void closeForm(QWidget* window) = 0;
    // Posts the quit request; the calling command runs to its end first.
    virtual void endProgram() = 0;
    // Shows the text with one "OK" button and returns when the user has closed the box.
    virtual void simpleMessage(const QString& text) = 0;
    // Runs a command; any failure that leaves it is shown in the error box.
    virtual void runCommand(const std::function<void()>& command) = 0;
    // Runs a command that ends the program: at once, even while another command waits, whose
    // wait the end then gives up.
    virtual void runEndCommand(const std::function<void()>& command) { runCommand(command); }

    // Connects a signal to a click handler through runCommand, the one place where a command's
    // failure is caught.
    template <typename Sender, typename Signal, typename Receiver>
    void connectCommand(Sender* sender, Signal signal, Receiver* receiver,
                        void (Receiver::*handler)()) {
        QObject::connect(sender, signal, receiver, [this, receiver, handler] {
            runCommand([=] { (receiver->*handler)(); });
        });
    }

    // The same for a command that ends the program; its control is marked as one that ends it
    // (HeldInput.h), so that a click on it during a wait is taken at once.
    template <typename Sender, typename Signal, typename Receiver>
    void connectEndCommand(Sender* sender, Signal signal, Receiver* receiver,
                           void (Receiver::*handler)()) {
        heldinput::markEndControl(sender);
        QObject::connect(sender, signal, receiver, [this, receiver, handler] {
            runEndCommand([=] { (receiver->*handler)(); });
        });
    }
};
