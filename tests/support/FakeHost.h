// A stand-in for the application shell, so that one window can be tested alone: it records what
// the window asked for and the failures its commands raised.
#pragma once

#include "CommandError.h"
#include "Cp1251.h"
#include "WindowHost.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class FakeHost final : public WindowHost {
public:
    void showForm(FormId form) override { shown << form; }
    void closeForm(QWidget* window) override {
        closed << window;
        window->hide();
    }
    void endProgram() override { ++endRequests; }
    void simpleMessage(const QString& text) override { messages << text; }
    void runCommand(const std::function<void()>& command) override {
        try {
            command();
        } catch (const ECommandError& failure) {
            errors << failure.message();
        } catch (const std::exception& failure) {
            errors << text::cp1251::decode(failure.what());
        }
    }

    QList<FormId> shown;
    QList<QWidget*> closed;
    int endRequests = 0;
    QStringList messages; // simple message box texts
    QStringList errors;   // failure messages, before the error box's full stop
};
