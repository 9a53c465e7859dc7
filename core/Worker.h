// The program's one long-lived worker thread: the windows' waits (OffThreadWait.h) and work the
// program hands over without waiting (the set-up tool's keyring question and file write) run on
// it, in the order they came.
//
// The worker is started when first needed and lives as long as the process: no thread of the
// program that has run Qt code ends before the process does, so no thread-local state of Qt is
// torn down at a thread's exit. Standard C++ only.
#pragma once

#include <chrono>
#include <functional>

namespace core {

// Queues `work` on the worker without waiting for it; a failure it throws is dropped.
void postToWorker(std::function<void()> work);

// True while the worker runs or has queued work, a given-up call among them.
bool isWorkerBusy();

// Waits up to `bound` for the worker to have nothing left to do; true once it has none.
bool waitUntilWorkerIdle(std::chrono::milliseconds bound);

// How long the worker looks for the next call before it sleeps, and a waiting thread for the end
// of a call before it blocks: about what waking a sleeping thread costs on a busy machine.
inline constexpr std::chrono::microseconds kLookBeforeSleeping{100};

// Turns until `ready()` or for `bound` at most, yielding between looks.
void spinUntil(std::chrono::microseconds bound, const std::function<bool()>& ready);

} // namespace core
