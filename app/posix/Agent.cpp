// Whether there is a display to show windows on, from the environment of an X11 or Wayland
// session (or a Qt platform chosen by hand).
#include "Agent.h"

#include "ToolkitArguments.h"

bool hasDisplay() {
    return environmentNamesDisplay();
}

void prepareStartupFailureBox(QApplication&) {}
