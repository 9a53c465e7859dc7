// Windows has no session bus.
#include "SessionBus.h"

namespace settings {

std::optional<QString> leaveSilentSessionBus(std::chrono::milliseconds) {
    return std::nullopt;
}

} // namespace settings
