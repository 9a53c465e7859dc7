// The feed address and the encoding of the login in it.
#include "FeedAddress.h"

#include "Cp1251.h"
#include "Wipe.h"

namespace text {

std::string percentEncodedLogin(const QString& login) {
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    // A character that Windows-1251 lacks arrives here as "?" and so leaves as "%3F".
    for (const char c : cp1251::encode(login)) {
        // Where char is signed, bytes from 0x80 up are negative, and the shift below would index
        // before the start of hex.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            // The high four bits come first: 0xE8 gives hex[14], then hex[8], so "%E8".
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string feedAddress(const QString& serviceBaseAddress, const QString& login,
                        const QString& passwordDigest) {
    // Joined on without percent-encoding, so it must already be fit for a query value.
    std::string digest = passwordDigest.toStdString();
    // Declared after digest, so it is destroyed while digest still exists, once the returned
    // address is built.
    const core::WipedOnExit wipedDigest(digest);
    return cp1251::encode(serviceBaseAddress) +
           "/agent.php?cf=main&blogin=" + percentEncodedLogin(login) + "&bpass=" + digest +
           "&rnd=121";
}

} // namespace text
