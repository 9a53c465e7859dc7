// The user-interface thread's wait for the program's worker.
#include "OffThreadWait.h"

#include "CommandError.h"
#include "HeldInput.h"
#include "Worker.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// One call handed to the worker, shared by the worker and whoever waits for it.
struct Job {
    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // The same as `done`, for a caller that looks before it blocks.
    std::atomic<bool> over{false};
    std::exception_ptr failure;
    // The waiting thread's dispatcher, woken when the call ends; cleared, under the mutex, when
    // the wait ends, so that a call given up never wakes a dispatcher that may be gone.
    QAbstractEventDispatcher* waker = nullptr;
};

// Runs the call on the worker and tells whoever waits for it.
void run(Job& job) {
    std::exception_ptr failure;
    try {
        job.work();
    } catch (...) {
        failure = std::current_exception();
    }
    // What the call owns goes here, on the worker, not later on whichever thread lets go of the
    // job last.
    job.work = nullptr;
    const std::lock_guard lock(job.mutex);
    // Moved, so that the worker keeps no hold on the failure once the waiting thread has it.
    job.failure = std::move(failure);
    job.done = true;
    job.over.store(true, std::memory_order_release);
    if (job.waker)
        job.waker->wakeUp();
    job.finished.notify_all();
}

// How long a wait blocks before it turns the event loop: far below what a user can see.
constexpr std::chrono::milliseconds kQuietWait{5};

// Touched by the user-interface thread only.
int waitDepth = 0;
int giveUps = 0;

// After a wait that turned the event loop.
void afterTurningTheLoop(QAbstractEventDispatcher* dispatcher) {
    // A request to end that came during the wait interrupted the dispatcher, and the wait's own
    // processEvents took that interruption; the loop the command runs in would then block for
    // good (Windows' dispatcher waits for the next message). Interrupting it again lets that loop
    // look at its end request; a loop not asked to end goes round once more.
    dispatcher->interrupt();
}

// Held input goes to its windows once the command is over; the shell hands it on itself after a
// command and its box, and this is for a wait outside any command.
void replayHeldInputLater() {
    if (heldinput::heldCount() > 0 && QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { heldinput::replay(); }, Qt::QueuedConnection);
}

} // namespace

void waitOffThread(std::function<void()> work) {
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    QAbstractEventDispatcher* dispatcher =
        QAbstractEventDispatcher::instance(QThread::currentThread());
    core::postToWorker([job] { run(*job); });

    const int giveUpsBefore = giveUps;
    bool done = false;
    bool turnedTheLoop = false;
    ++waitDepth;
    {
        // Most calls to a near server are over long before anyone could see a window stand
        // still: those are waited for without turning the event loop, which costs a repaint and
        // the platform's round trips per call.
        core::spinUntil(core::kLookBeforeSleeping,
                        [&] { return job->over.load(std::memory_order_acquire); });
        std::unique_lock lock(job->mutex);
        if (dispatcher) {
            done = job->finished.wait_for(lock, kQuietWait, [&] { return job->done; });
            if (!done)
                job->waker = dispatcher;
        } else {
            // A thread without an event loop has nothing to turn.
            job->finished.wait(lock, [&] { return job->done; });
            done = true;
        }
    }
    if (!done) {
        turnedTheLoop = true;
        const heldinput::Holding holding;
        // processEvents rather than a local QEventLoop::exec(): once the program has been asked
        // to end (QCoreApplication::exit), every exec() returns at once, and the wait must still
        // go on until the call is done or given up.
        for (;;) {
            {
                const std::lock_guard lock(job->mutex);
                done = job->done;
            }
            if (done || giveUps != giveUpsBefore)
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        const std::lock_guard lock(job->mutex);
        job->waker = nullptr;
        done = job->done;
    } else if (job->failure && dispatcher) {
        // The command is about to show the failure in a box, whose modal loop would drop input
        // still in the platform's queue: what came during the short wait is held like the rest.
        const heldinput::Holding holding;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    --waitDepth;
    if (turnedTheLoop)
        afterTurningTheLoop(dispatcher);
    replayHeldInputLater();
    // Given up: the program ends, and what the call brought has no window left to show it in.
    if (!done || giveUps != giveUpsBefore)
        throw EAbort();
    // Taken out of the job under its lock: the worker may be the last to let go of the job, and
    // the failure then must no longer be the job's.
    std::exception_ptr failure;
    {
        const std::lock_guard lock(job->mutex);
        failure = std::move(job->failure);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void letTheWindowsRepaint() {
    QAbstractEventDispatcher* dispatcher =
        QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher)
        return;
    const int giveUpsBefore = giveUps;
    ++waitDepth;
    {
        const heldinput::Holding holding;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    --waitDepth;
    afterTurningTheLoop(dispatcher);
    replayHeldInputLater();
    if (giveUps != giveUpsBefore)
        throw EAbort();
}

bool isWaitingOffThread() {
    return waitDepth > 0;
}

void giveUpWaiting() {
    if (waitDepth == 0)
        return;
    ++giveUps;
    // Windows' dispatcher returns from processEvents only once its queue runs dry; interrupted,
    // it returns at once, and the wait sees that it is given up.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->interrupt();
}
