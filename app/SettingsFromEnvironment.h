// Reads the four settings from the environment once at start-up and checks them.
#pragma once

#include "Settings.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <string>

// A setting that cannot be used; the message names the variable and what is wrong, never the
// password digest's value.
class ESettingsError : public std::exception {
public:
    explicit ESettingsError(QString message)
        : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const char* what() const noexcept override { return utf8_.c_str(); }
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
    std::string utf8_;
};

using EnvironmentLookup = std::function<std::optional<QByteArray>(const char* name)>;

Settings readSettings(const EnvironmentLookup& lookup);
