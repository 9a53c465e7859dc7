// Address splitting. Nothing is percent-encoded or normalised: the target goes on the wire as the
// caller built it. Only control characters are refused, since a CR or LF in the request line
// would let an address add header lines of its own.
#include "Address.h"

#include "AsciiText.h"
#include "IdExceptions.h"

#include <algorithm>
#include <charconv>

namespace web {
namespace {

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

Address splitAddress(std::string_view address) {
    if (std::any_of(address.begin(), address.end(),
                    [](char c) { return isControlCharacter(static_cast<unsigned char>(c)); }))
        throw EIdException("The address contains a control character");

    std::string_view scheme;
    std::string_view rest = address;
    if (auto separator = address.find("://"); separator != std::string_view::npos) {
        scheme = address.substr(0, separator);
        rest = address.substr(separator + 3);
    }

    const auto slash = rest.find('/');
    const std::string_view hostPart = rest.substr(0, slash);
    std::string_view target =
        slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    target = target.substr(0, target.find('#'));

    std::string_view host = hostPart;
    std::string_view portText;
    if (auto colon = hostPart.rfind(':'); colon != std::string_view::npos) {
        // "host:" with nothing after the colon names the default port, as in RFC 3986.
        if (const auto after = hostPart.substr(colon + 1); after.empty() || allDigits(after)) {
            host = hostPart.substr(0, colon);
            portText = after;
        }
    }

    const bool http = equalsIgnoringCase(scheme, "http");
    if (!http) {
        if (equalsIgnoringCase(scheme, "https"))
            throw EIdIOHandlerPropInvalid();
        if (portText.empty())
            throw EIdUnknownProtocol();
    }

    Address result;
    result.host = std::string(host);
    if (!portText.empty()) {
        // Digits only, so the one failure left is a number over 65535.
        std::uint16_t port = 0;
        const auto parsed =
            std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (parsed.ec != std::errc() || port == 0)
            throw EIdException("Invalid port number in address: " + std::string(portText));
        result.port = port;
    }
    result.target = target.empty() ? std::string("/") : std::string(target);
    result.hostHeader = result.host;
    if (result.port != 80)
        result.hostHeader.append(":").append(std::to_string(result.port));
    return result;
}

} // namespace web
