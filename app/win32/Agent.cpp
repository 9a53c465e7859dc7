// A window program on Windows always runs on the user's desktop.
#include "Agent.h"

#include "WindowLook.h"

bool hasDisplay() {
    return true;
}

void prepareStartupFailureBox(QApplication& app) {
    applyWindowLook(app);
}
