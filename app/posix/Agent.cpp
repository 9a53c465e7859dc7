// Whether there is a display to show windows on, from the environment of an X11 or Wayland
// session (or a Qt platform chosen by hand).
#include "Agent.h"

#include <cstdlib>

bool hasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

void prepareStartupFailureBox(QApplication&) {}
