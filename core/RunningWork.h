// The one count of work that runs on the program's own threads and has not ended: calls handed
// to the worker (Worker.h) and bounded calls (BoundedCall.h), whether anybody still waits for
// them or not. While any runs, the program ends without destroying what that work may still use
// (its windows, its static objects); see app/ProgramEnd.h.
#pragma once

#include <atomic>

namespace core {

// Counts the work it guards from its start to its end.
class RunningWork {
public:
    RunningWork();
    ~RunningWork();
    RunningWork(const RunningWork&) = delete;
    RunningWork& operator=(const RunningWork&) = delete;
};

// How many pieces of work run now.
int runningWork();

} // namespace core
