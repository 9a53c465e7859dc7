// The one check of the count of running work at the program's end.
#include "ProgramEnd.h"

#include "RunningWork.h"

#include <cstdio>
#include <cstdlib>

int endAtOnceIfWorkRuns(int code) {
    if (core::runningWork() > 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}
