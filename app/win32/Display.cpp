// A window program on Windows always runs on the user's desktop.
#include "Agent.h"

bool hasDisplay() {
    return true;
}
