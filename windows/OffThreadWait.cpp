// The worker thread and the user-interface thread's wait for it.
#include "OffThreadWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <exception>
#include <thread>

namespace {
int waitDepth = 0; // touched by the user-interface thread only
} // namespace

void waitOffThread(const std::function<void()>& work) {
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    QAbstractEventDispatcher* dispatcher =
        QAbstractEventDispatcher::instance(QThread::currentThread());

    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true, std::memory_order_release);
        // Wakes the waiting loop below; the dispatcher outlives the join.
        if (dispatcher)
            dispatcher->wakeUp();
    });

    // Joined however the wait ends, so that no thread outlives what it borrowed.
    struct Joiner {
        std::thread& thread;
        ~Joiner() {
            if (thread.joinable())
                thread.join();
        }
    } joiner{worker};

    ++waitDepth;
    // processEvents rather than a local QEventLoop::exec(): once the program has been asked to end
    // (QCoreApplication::exit), every exec() returns at once, and the wait must still go on until
    // the worker is done with what it borrowed. The application's own loop then stops after the
    // command, as it does for every command.
    while (!done.load(std::memory_order_acquire)) {
        if (dispatcher)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::WaitForMoreEvents);
        else
            std::this_thread::yield();
    }
    --waitDepth;
    // A request to end that came during the wait interrupted the dispatcher, and the wait's own
    // processEvents took that interruption; the loop the command runs in would then block for
    // good (Windows' dispatcher waits for the next message). Interrupting it again lets that
    // loop look at its end request; a loop that was not asked to end just goes round once more.
    if (dispatcher)
        dispatcher->interrupt();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

bool isWaitingOffThread() {
    return waitDepth > 0;
}
