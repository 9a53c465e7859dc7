// The window host of the benchmarks that drive one window on its own: it shows nothing, and a
// command runs at once. What a command throws goes to `onFailure` when one is given, else on to
// the caller.
#pragma once

#include "WindowHost.h"

#include <exception>
#include <functional>
#include <utility>

class NullHost final : public WindowHost {
public:
    explicit NullHost(std::function<void(const std::exception&)> onFailure = {})
        : onFailure_(std::move(onFailure)) {}

    void showForm(FormId) override {}
    void closeForm(QWidget*) override {}
    void endProgram() override {}
    void simpleMessage(const QString&) override {}
    void runCommand(const std::function<void()>& command) override {
        if (!onFailure_) {
            command();
            return;
        }
        try {
            command();
        } catch (const std::exception& failure) {
            onFailure_(failure);
        }
    }

private:
    std::function<void(const std::exception&)> onFailure_;
};
