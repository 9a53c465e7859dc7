// The keyring's digest read beside the windows, one bounded call on the keyring's thread: a read
// nobody waits for is given up at its bound with one note; a read asked for while that one still
// runs fails at once with its own note instead of waiting behind it; once the late read has
// ended, the next read brings the digest; and what the late read brought is never used.
#include "KeyringDigest.h"
#include "RunningWork.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef");

// The keyring as the platform names it, in the two notes.
#ifdef Q_OS_WIN
const QString kLateNote =
    QStringLiteral("Диспетчер учётных данных не ответил за 1 с; пароль не задан");
const QString kBusyNote =
    QStringLiteral("Диспетчер учётных данных не ответил на прежний запрос; пароль не задан");
#else
const QString kLateNote =
    QStringLiteral("связка ключей рабочего стола не ответила за 1 с; пароль не задан");
const QString kBusyNote =
    QStringLiteral("связка ключей рабочего стола не ответила на прежний запрос; пароль не задан");
#endif

// Where a read waits until the test lets it go on.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void pass() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return open; });
    }
    void release() {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// The notes given so far, from whichever thread gives them.
struct Notes {
    std::mutex mutex;
    QStringList list;
    void add(const QString& note) {
        const std::lock_guard lock(mutex);
        list << note;
    }
    QStringList all() {
        const std::lock_guard lock(mutex);
        return list;
    }
};

} // namespace

class KeyringDigestTest : public QObject {
    Q_OBJECT

private slots:
    void lateReadIsGivenUpAndNeverWaitedBehind() {
        auto gate = std::make_shared<Gate>();
        auto notes = std::make_shared<Notes>();
        std::atomic<int> reads{0};
        KeyringDigest digest(
            [gate, &reads] {
                if (++reads == 1)
                    gate->pass();
                return kDigest;
            },
            1s, [notes](const QString& note) { notes->add(note); });
        digest.startReading();
        // Nobody waits: the read is given up at its bound all the same, with one note.
        QTRY_COMPARE_WITH_TIMEOUT(notes->all().size(), 1, 5000);
        QCOMPARE(notes->all().at(0), kLateNote);
        QVERIFY(core::runningWork() > 0);
        // The next read finds the keyring's thread still busy with it and fails at once, with
        // its own note rather than the late one it would give after waiting behind.
        QCOMPARE(digest.take(), QString());
        QCOMPARE(notes->all().size(), 2);
        QCOMPARE(notes->all().at(1), kBusyNote);
        // The late read ends: what it brought is not used, and the next read asks again.
        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(core::runningWork(), 0, 5000);
        QCOMPARE(digest.peek(), QString());
        QCOMPARE(digest.take(), kDigest);
        QCOMPARE(reads.load(), 2);
        QCOMPARE(notes->all().size(), 2);
    }
};

QTEST_GUILESS_MAIN(KeyringDigestTest)
#include "tst_keyringdigest.moc"
