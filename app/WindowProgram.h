// The Windows console companion's hand-over to the window program.
#pragma once

// Starts kvilon-agent.exe from the companion's folder with the companion's command line and
// returns at once: 0 started, 1 not (one line on standard error).
int startWindowProgram();
