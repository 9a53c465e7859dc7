// Where the four settings come from and how they are checked: the settings file, the environment
// (which overrides the file key by key) and, for the password digest, the desktop keyring. Read
// once at start-up; every value goes through the same checks whatever its source.
#pragma once

#include "CommandError.h"
#include "Settings.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class PasswordKeyring;

// A setting that cannot be used; the message says where the value came from (the file and key,
// the variable, the keyring) and what is wrong, never the password digest's value.
class ESettingsError : public ECommandError {
public:
    using ECommandError::ECommandError;
};

using EnvironmentLookup = std::function<std::optional<QString>(const char* name)>;

struct SettingsInput {
    QString filePath;              // the settings file; empty or missing: no file
    EnvironmentLookup environment; // KVILON_SERVICE_URL, KVILON_LOGIN, KVILON_PASSWORD_MD5, ...
    PasswordKeyring* keyring = nullptr; // asked for the digest when the environment has none

    // The real sources: the file under the user's configuration folder and the process
    // environment, but the password digest as main() took it out of the environment before
    // anything could start a process (see ProcessSecrets.h).
    static SettingsInput fromProcess(PasswordKeyring* keyring,
                                     const std::optional<QString>& takenDigest);
};

enum class SettingOrigin { Default, File, Environment, Keyring };

struct SettingSource {
    SettingOrigin origin = SettingOrigin::Default;
    QString name; // the file's key, the variable's name, or the keyring's entry
};

struct SourcedSettings {
    Settings settings;
    SettingSource serviceBaseAddress;
    SettingSource accountLogin;
    SettingSource passwordDigest;
    SettingSource digestPageAddress;
    bool fileFound = false;
    // One line each: things a user should know that do not stop start-up (no login, no digest,
    // a key the file should not hold, a keyring that did not answer).
    QStringList notes;
};

// $XDG_CONFIG_HOME/kvilon-agent/kvilon-agent.conf (~/.config/... when the variable is unset).
QString settingsFilePath();

inline constexpr const char* kPasswordVariable = "KVILON_PASSWORD_MD5";

// Throws ESettingsError for the first value that fails its checks, or for an unreadable file.
SourcedSettings readSettings(const SettingsInput& input);

// The digest the keyring holds for the login, checked as every source's is. None when it holds
// none, could not be asked or gave no digest: `note` then says so in one line.
std::optional<QString> keyringDigest(PasswordKeyring& keyring, const QString& login, QString& note);

// The digest form every source must give: 32 hexadecimal digits, returned in lower case; throws
// ESettingsError naming `where` otherwise.
QString checkedPasswordDigest(const QString& where, const QString& value);
