// How the program ends while work it no longer waits for may still run on its threads.
#pragma once

// With work still running on the program's threads (core::runningWork: a call given up at its
// limit, a wait the user ended), ends the process at once with `code`, without the destructors of
// the windows, the application object and the static objects, which that work may still use or
// wait on for good; the system closes what it holds. Otherwise returns `code`.
int endAtOnceIfWorkRuns(int code);
