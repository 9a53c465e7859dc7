// Reads the four settings from the environment once at start-up and checks them.
#pragma once

#include "CommandError.h"
#include "Settings.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <string>

// A setting that cannot be used; the message names the variable and what is wrong, never the
// password digest's value.
class ESettingsError : public ECommandError {
public:
    using ECommandError::ECommandError;
};

using EnvironmentLookup = std::function<std::optional<QByteArray>(const char* name)>;

Settings readSettings(const EnvironmentLookup& lookup);
