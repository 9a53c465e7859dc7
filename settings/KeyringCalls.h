// The keyring's own long-lived thread: every keyring call, and the digest's read beside the
// windows (KeyringDigest.h), runs there as a bounded call (BoundedCall.h), one at a time. A call
// made while a call given up still runs there fails at once instead of waiting behind it.
#pragma once

#include "BoundedCall.h"

#include <QString>
#include <chrono>

namespace settings {

core::CallLane& keyringThread();

// What the user is told of a keyring call that did not answer within `bound`, and of one refused
// because an earlier call has not answered yet: the keyring named as the system names it.
QString keyringLateMessage(std::chrono::milliseconds bound);
QString keyringStillBusyMessage();

} // namespace settings
