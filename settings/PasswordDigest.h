// The password's digest as the service keeps it, made in one place for --set-password and the
// set-up tool.
#pragma once

#include <QString>

namespace settings {

// The MD5 of the password's Windows-1251 bytes, as the service's pages send them: 32 lower-case
// hexadecimal digits. Throws ECommandError for an empty password or one with a character
// Windows-1251 cannot hold.
QString passwordDigestOf(const QString& password);

} // namespace settings
