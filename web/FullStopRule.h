// The error box's full-stop rule, in one place for the box and for the command-line client,
// which prints a failure as the box shows it.
#pragma once

namespace web {

// Whether a message whose last character has this code gets a "." added: not after control
// characters, the space and the ASCII punctuation from "!" to "." itself (codes up to 0x2E).
// An empty message never gets one.
constexpr bool takesFullStop(char32_t lastCode) {
    return lastCode > 0x2E;
}

} // namespace web
