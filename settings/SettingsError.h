// The failure of a setting, raised by the settings file's reader and by the checks of every value.
#pragma once

#include "CommandError.h"

namespace settings {

// A setting that cannot be used; the message says where the value came from (the file and key,
// the variable, the keyring) and what is wrong, never the password digest's value.
class ESettingsError : public ECommandError {
public:
    using ECommandError::ECommandError;
};

} // namespace settings
