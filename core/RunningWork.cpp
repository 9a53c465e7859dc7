// The count itself: one atomic, touched from every thread.
#include "RunningWork.h"

namespace core {

namespace {
std::atomic<int> running{0};
} // namespace

RunningWork::RunningWork() {
    running.fetch_add(1);
}

RunningWork::~RunningWork() {
    running.fetch_sub(1);
}

int runningWork() {
    return running.load();
}

} // namespace core
