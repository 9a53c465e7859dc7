// Boxes that record what they were asked to show instead of opening a modal dialog.
#pragma once

#include "MessageBoxes.h"

#include <QStringList>
#include <functional>

class RecordingBoxes final : public MessageBoxes {
public:
    void simple(const QString& title, const QString& text) override {
        titles << title;
        simples << text;
        if (whileShown)
            whileShown();
    }
    void error(const QString& title, const QString& text) override {
        titles << title;
        errors << text;
        if (whileShown)
            whileShown();
    }
    void startupFailure(const QString& text) override { startupFailures << text; }

    QStringList titles;
    QStringList simples;
    QStringList errors;
    QStringList startupFailures;
    std::function<void()> whileShown; // runs as if the user did something while a box was up
};
