// QtKeychain's jobs are asynchronous; each runs here on the keyring's own long-lived thread,
// waited for up to the bound.
#include "PasswordKeyring.h"

#include "KeyringDigest.h"
#include "Wipe.h"

#include <QEventLoop>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <qt6keychain/keychain.h>
#include <thread>

namespace settings {

namespace {

// What a finished job left: its error and, for a read, the text it found.
struct Outcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
    ~Outcome() { core::wipe(text); }
};

struct Call {
    std::function<QKeychain::Job*()> makeJob;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false; // the caller stopped waiting at its bound
    Outcome outcome;
};

// Keyring calls this program stopped waiting for and that have not returned yet.
std::atomic<int> abandonedCalls{0};

QString seconds(std::chrono::milliseconds bound) {
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(bound).count());
}

// Runs one call: the job with an event loop of its own, on the keyring thread.
void runCall(Call& call) {
    const KeyringWork work;
    Outcome outcome;
    {
        QEventLoop loop;
        const std::unique_ptr<QKeychain::Job> job(call.makeJob());
        job->setAutoDelete(false);
        bool jobFinished = false;
        QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&] {
            jobFinished = true;
            loop.quit();
        });
        job->start();
        if (!jobFinished)
            loop.exec();
        outcome.error = job->error();
        outcome.errorString = job->errorString();
        if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job.get()))
            outcome.text = read->textData();
    }
    const std::lock_guard lock(call.mutex);
    call.outcome.error = outcome.error;
    call.outcome.errorString = outcome.errorString;
    std::swap(call.outcome.text, outcome.text);
    call.done = true;
    // Counted off when it returns after all, so that a later call may try again.
    if (call.abandoned)
        --abandonedCalls;
    call.finished.notify_all();
}

// The one thread that runs keyring calls, one at a time, started with the first and kept until
// the process ends: the keyring library's Qt code never runs on a thread that ends (Qt's
// thread-local state torn down at a thread's exit), and the process never waits for it.
class KeyringThread {
public:
    void post(std::shared_ptr<Call> call) {
        const std::lock_guard lock(mutex_);
        if (!started_) {
            std::thread([this] { serve(); }).detach();
            started_ = true;
        }
        calls_.push_back(std::move(call));
        changed_.notify_all();
    }

private:
    [[noreturn]] void serve() {
        for (;;) {
            std::shared_ptr<Call> call;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !calls_.empty(); });
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            runCall(*call);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Call>> calls_;
    bool started_ = false;
};

KeyringThread& keyringThread() {
    // Never destroyed: its thread may wait on it while static objects are torn down.
    static KeyringThread* const instance = new KeyringThread;
    return *instance;
}

// Runs the job on the keyring thread, with an event loop of its own, and waits at most `bound`
// for it. The keyring library may block inside the job before any event loop runs (it connects
// to the session bus synchronously), so only a wait outside the job's thread can bound it. On
// time-out the call is left to end when it returns, if ever; until then every later call fails
// at once, and the process ends without its static destructors (KeyringWork).
Outcome runJob(std::function<QKeychain::Job*()> makeJob, std::chrono::milliseconds bound) {
    if (abandonedCalls.load() > 0)
        throw EKeyringError(
            QStringLiteral("связка ключей рабочего стола не ответила на прежний запрос"));
    auto call = std::make_shared<Call>();
    call->makeJob = std::move(makeJob);
    keyringThread().post(call);

    std::unique_lock lock(call->mutex);
    if (!call->finished.wait_for(lock, bound, [&] { return call->done; })) {
        call->abandoned = true;
        ++abandonedCalls;
        throw EKeyringError(
            QStringLiteral("связка ключей рабочего стола не ответила за %1 с").arg(seconds(bound)));
    }
    Outcome outcome;
    outcome.error = call->outcome.error;
    outcome.errorString = call->outcome.errorString;
    std::swap(outcome.text, call->outcome.text);
    return outcome;
}

void throwUnlessDone(const Outcome& job) {
    using QKeychain::Error;
    switch (job.error) {
    case Error::NoError:
    case Error::EntryNotFound:
        return;
    case Error::AccessDeniedByUser:
    case Error::AccessDenied:
        throw EKeyringError(withDetail(
            QStringLiteral("связка ключей рабочего стола отказала в доступе"), job.errorString));
    default:
        throw EKeyringError(
            withDetail(QStringLiteral("связка ключей рабочего стола недоступна"), job.errorString));
    }
}

void runJobAndCheck(std::function<QKeychain::Job*()> makeJob, std::chrono::milliseconds bound) {
    const Outcome outcome = runJob(std::move(makeJob), bound);
    throwUnlessDone(outcome);
}

} // namespace

std::optional<QString> DesktopKeyring::readDigest(const QString& login) {
    Outcome outcome = runJob(
        [login] {
            auto* job = new QKeychain::ReadPasswordJob(kKeyringService);
            job->setKey(login);
            return job;
        },
        bound_);
    throwUnlessDone(outcome);
    if (outcome.error == QKeychain::EntryNotFound)
        return std::nullopt;
    QString text;
    std::swap(text, outcome.text);
    return text;
}

void DesktopKeyring::storeDigest(const QString& login, const QString& digest) {
    runJobAndCheck(
        [login, digest] {
            auto* job = new QKeychain::WritePasswordJob(kKeyringService);
            job->setKey(login);
            job->setTextData(digest);
            return job;
        },
        bound_);
}

bool DesktopKeyring::forgetDigest(const QString& login) {
    // Deleting an entry that is not there is no error to the keyring; ask first so that the user
    // can be told.
    std::optional<QString> stored = readDigest(login);
    if (!stored)
        return false;
    core::wipe(*stored);
    runJobAndCheck(
        [login] {
            auto* job = new QKeychain::DeletePasswordJob(kKeyringService);
            job->setKey(login);
            return job;
        },
        bound_);
    return true;
}

} // namespace settings
