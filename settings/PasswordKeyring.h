// The password digest in the desktop keyring, one entry per login under the service name
// "kvilon-agent": on Linux the Secret Service over D-Bus (GNOME Keyring, KWallet, KeePassXC), on
// Windows the user's credential store.
#pragma once

#include "CommandError.h"

#include <QString>
#include <chrono>
#include <optional>

namespace settings {

// No keyring answered (no session bus, no Secret Service, locked and dismissed, no answer in
// time) or it refused; the message is one line in the program's words.
class EKeyringError : public ECommandError {
public:
    using ECommandError::ECommandError;
};

inline const QString kKeyringService = QStringLiteral("kvilon-agent");

// A message from the keyring or the system, on one line as EKeyringError carries it: control
// characters become spaces, then each run of white space one space, none at either end.
inline QString oneLineMessage(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return text.simplified();
}

// A keyring failure as the user is told it: the program's own words, then the keyring's or the
// system's message (the library's, most often English) as a detail in parentheses, on one line;
// without the parentheses when that message is empty.
inline QString withDetail(const QString& text, const QString& detail) {
    const QString shown = oneLineMessage(detail);
    return shown.isEmpty() ? text : text + QStringLiteral(" (") + shown + QLatin1Char(')');
}

class PasswordKeyring {
public:
    virtual ~PasswordKeyring() = default;
    // Nothing stored for the login: nullopt. Each throws EKeyringError.
    virtual std::optional<QString> readDigest(const QString& login) = 0;
    virtual void storeDigest(const QString& login, const QString& digest) = 0;
    // Returns false when nothing was stored for the login.
    virtual bool forgetDigest(const QString& login) = 0;
};

// The real keyring. Each call waits at most `bound` for an answer, so that a keyring that never
// answers cannot hang the program: on Linux the call runs on the keyring's own long-lived thread,
// which the caller stops waiting for at the bound (KeyringCalls.h).
class DesktopKeyring final : public PasswordKeyring {
public:
    explicit DesktopKeyring(std::chrono::milliseconds bound) : bound_(bound) {}
    std::optional<QString> readDigest(const QString& login) override;
    void storeDigest(const QString& login, const QString& digest) override;
    bool forgetDigest(const QString& login) override;

private:
    std::chrono::milliseconds bound_;
};

} // namespace settings
