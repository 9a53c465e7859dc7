// The agent feed's address, built from the settings.
#pragma once

#include <QString>
#include <string>

namespace text {

// The login as it goes into the query: its Windows-1251 bytes, each byte other than an ASCII
// letter, a digit and "-._~" written as %XX (upper-case hexadecimal), so that no login can end
// the query value, add a query key or break the request line: "иван" is "%E8%E2%E0%ED", "me#x"
// is "me%23x".
std::string percentEncodedLogin(const QString& login);

// The service's base address, "/agent.php?cf=main&blogin=", the encoded login, "&bpass=", the
// digest and "&rnd=121", as the single-byte text the web client takes.
std::string feedAddress(const QString& serviceBaseAddress, const QString& login,
                        const QString& passwordDigest);

} // namespace text
