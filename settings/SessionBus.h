// The desktop's session bus, asked once before the application object exists. The toolkit (its
// accessibility bridge, a desktop's global menu bar) and the keyring connect to it synchronously,
// so a bus that accepts a connection and never answers would hold the login window back for as
// long as the bus library's own time-outs, or for good.
#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace settings {

// When DBUS_SESSION_BUS_ADDRESS names a bus that does not answer the start of a handshake within
// `bound`, points the variable at an address that fails at once, so that nothing in the process
// waits on that bus, and returns the note to give. Nothing to do (no address, or one that
// answers, or a platform without a session bus): nullopt.
std::optional<QString> leaveSilentSessionBus(std::chrono::milliseconds bound);

} // namespace settings
