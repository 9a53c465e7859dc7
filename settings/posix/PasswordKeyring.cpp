// QtKeychain's jobs are asynchronous; each runs here on a thread of its own, waited for up to the
// bound.
#include "PasswordKeyring.h"

#include "KeyringDigest.h"
#include "Wipe.h"

#include <QEventLoop>
#include <atomic>
#include <condition_variable>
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
    ~Outcome() { text::wipe(text); }
};

struct Call {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    Outcome outcome;
};

// Keyring calls this program stopped waiting for and that have not returned yet.
std::atomic<int> abandonedCalls{0};

QString seconds(std::chrono::milliseconds bound) {
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(bound).count());
}

// Runs the job on a thread of its own, with an event loop of its own, and waits at most `bound`
// for it. The keyring library may block inside the job before any event loop runs (it connects
// to the session bus synchronously), so only a wait outside the job's thread can bound it. On
// time-out that thread is left behind; it ends when the call returns, if ever, and until then the
// process ends without its static destructors (KeyringWork).
Outcome runJob(std::function<QKeychain::Job*()> makeJob, std::chrono::milliseconds bound) {
    if (abandonedCalls.load() > 0)
        throw EKeyringError(
            QStringLiteral("связка ключей рабочего стола не ответила на прежний запрос"));
    auto call = std::make_shared<Call>();
    std::thread([call, makeJob = std::move(makeJob)] {
        const KeyringWork work;
        Outcome outcome;
        {
            QEventLoop loop;
            const std::unique_ptr<QKeychain::Job> job(makeJob());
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
        const std::lock_guard lock(call->mutex);
        call->outcome.error = outcome.error;
        call->outcome.errorString = outcome.errorString;
        std::swap(call->outcome.text, outcome.text);
        call->done = true;
        call->finished.notify_all();
    }).detach();

    std::unique_lock lock(call->mutex);
    if (!call->finished.wait_for(lock, bound, [&] { return call->done; })) {
        ++abandonedCalls;
        // Counted off when the call returns after all, so that a later one may try again.
        std::thread([call] {
            const KeyringWork work;
            std::unique_lock late(call->mutex);
            call->finished.wait(late, [&] { return call->done; });
            --abandonedCalls;
        }).detach();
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
    text::wipe(*stored);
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
