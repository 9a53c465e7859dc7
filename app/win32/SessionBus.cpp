// Windows has no session bus.
#include "SessionBus.h"

std::optional<QString> leaveSilentSessionBus(std::chrono::milliseconds) {
    return std::nullopt;
}
