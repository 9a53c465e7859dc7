// The keyring's thread.
#include "KeyringCalls.h"

namespace settings {

core::CallLane& keyringThread() {
    // Never destroyed: a call given up may still run on its thread while static objects are torn
    // down.
    static core::CallLane* const lane = new core::CallLane(1);
    return *lane;
}

} // namespace settings
