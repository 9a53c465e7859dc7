// Where the four settings come from and how they are checked: the settings file, the environment
// (which overrides the file key by key) and, for the password digest, the desktop keyring. Read
// once at start-up; every value goes through the same checks whatever its source.
#pragma once

#include "Settings.h"
#include "SettingsError.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace settings {

class PasswordKeyring;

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

enum class SettingKey { ServiceAddress, Login, PasswordDigest, DigestPageAddress };

// One setting as start-up takes it, before the keyring is asked: its value, where it came from,
// and why start-up would refuse it.
struct CheckedSetting {
    QString value;        // after the checks' normalising (a digest in lower case)
    SettingSource source; // where the value came from
    QString where;        // the variable, or the file and key; empty for the default
    QString problem;      // in a user's words, without the value; empty when it may be used
    bool fromEnvironment() const { return source.origin == SettingOrigin::Environment; }
};

struct SettingsReading {
    CheckedSetting service, login, digest, digestPage;
    bool fileFound = false;
    QStringList unknownKeyNotes; // one line per key of the file that no setting has
    const CheckedSetting& operator[](SettingKey key) const;
};

// The settings file's key of a setting (nullptr for the digest, which is never in the file) and
// its environment variable.
const char* settingFileKey(SettingKey key);
const char* settingVariable(SettingKey key);

// Why start-up refuses `value` for the setting, in a user's words and without the value; empty
// when it may be used. The one set of rules for every source and for the set-up tool.
QString settingProblem(SettingKey key, const QString& value);

// Every setting from the environment or the file, each with its check's outcome; the keyring is
// not asked. Throws ESettingsError only for a file that cannot be read (unreadable, too long, not
// UTF-8).
SettingsReading readEachSetting(const SettingsInput& input);

// What is said when no login is set: where to write one, in the settings file at `filePath`.
QString missingLoginText(const QString& filePath);
// The note start-up prints when no login is set: missingLoginText() for the file the settings
// are read from, and that the set-up tool sets the account up.
QString missingLoginNote(const QString& filePath);

// $XDG_CONFIG_HOME/kvilon-agent/kvilon-agent.conf (~/.config/... when the variable is unset).
QString settingsFilePath();

inline constexpr const char* kPasswordVariable = "KVILON_PASSWORD_MD5";

// Throws ESettingsError for the first value that fails its checks, or for an unreadable file.
SourcedSettings readSettings(const SettingsInput& input);

// The digest the keyring holds for the login, checked as every source's is. None when it holds
// none, could not be asked or gave no digest: `note` then says so in one line.
std::optional<QString> keyringDigest(PasswordKeyring& keyring, const QString& login, QString& note);

// The note for a keyring that gave no digest, from what failed.
QString missingDigestNote(const QString& failure);

// The digest form every source must give: 32 hexadecimal digits, returned in lower case; throws
// ESettingsError naming `where` otherwise.
QString checkedPasswordDigest(const QString& where, const QString& value);

} // namespace settings
