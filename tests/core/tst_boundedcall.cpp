// The bounded call the name lookups, the keyring and the keyring's digest read share: an answer
// in time comes back, a late one is given up and counted until it ends, a failure comes out
// unchanged, a lane busy with a call given up refuses at once or grows, and the count of running
// work comes back to zero.
#include "BoundedCall.h"
#include "RunningWork.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A gate the calls wait at until the test opens it: a late call ends only when told to.
class Gate {
public:
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Waits, bounded, for the count of running work to come back to `expected`.
bool runningWorkComesTo(int expected) {
    for (int i = 0; i < 500 && core::runningWork() != expected; ++i)
        std::this_thread::sleep_for(10ms);
    return core::runningWork() == expected;
}

} // namespace

class BoundedCallTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(runningWorkComesTo(0)); }

    void answersOrGivesUp_data() {
        QTest::addColumn<int>("behaviour"); // 0 answers, 1 answers late, 2 throws
        QTest::addColumn<QString>("outcome");
        QTest::newRow("answer in time") << 0 << "answer 42";
        QTest::newRow("late answer given up") << 1 << "given up";
        QTest::newRow("failure carried over") << 2 << "failed: broke";
    }
    void answersOrGivesUp() {
        QFETCH(int, behaviour);
        core::CallLane lane(1);
        const auto gate = std::make_shared<Gate>();
        QString outcome;
        try {
            const std::optional<int> answer =
                core::callWithin(lane, behaviour == 1 ? 50ms : 5000ms,
                                 [behaviour, gate, owned = std::string(64, 'x')] {
                                     if (behaviour == 1)
                                         gate->pass();
                                     if (behaviour == 2)
                                         throw std::runtime_error("broke");
                                     return int(owned.size()) - 22;
                                 });
            outcome =
                answer ? QStringLiteral("answer %1").arg(*answer) : QStringLiteral("given up");
        } catch (const std::runtime_error& failure) {
            outcome = QStringLiteral("failed: ") + failure.what();
        }
        QTEST(outcome, "outcome");
        // A late call still runs, with what it owns, and counts until it ends.
        QCOMPARE(core::runningWork(), behaviour == 1 ? 1 : 0);
        gate->open();
        QVERIFY(runningWorkComesTo(0));
    }

    // A lane at its size whose thread still runs a call given up refuses the next call at once
    // rather than queue it behind; a lane that may grow runs it on another thread. Once the late
    // call has ended, the lane at its size takes calls again, on the same thread.
    void neverWaitsBehindACallGivenUp_data() {
        QTest::addColumn<int>("mostThreads");
        QTest::addColumn<bool>("refused");
        QTest::newRow("one thread: refused at once") << 1 << true;
        QTest::newRow("growing lane: another thread") << 8 << false;
    }
    void neverWaitsBehindACallGivenUp() {
        QFETCH(int, mostThreads);
        QFETCH(bool, refused);
        core::CallLane lane{std::size_t(mostThreads)};
        const auto gate = std::make_shared<Gate>();
        const auto firstThread = std::make_shared<std::thread::id>();
        QVERIFY(!core::callWithin(lane, 20ms, [gate, firstThread] {
            *firstThread = std::this_thread::get_id();
            gate->pass();
            return 0;
        }));
        bool wasRefused = false;
        std::optional<std::thread::id> second;
        try {
            second = core::callWithin(lane, 5000ms, [] { return std::this_thread::get_id(); });
        } catch (const core::ECallRefused&) {
            wasRefused = true;
        }
        QCOMPARE(wasRefused, refused);
        if (!refused) {
            // An answer while the first call still waits at its gate: not queued behind it.
            QVERIFY(second.has_value());
            QCOMPARE(lane.threadCount(), std::size_t(2));
        }
        gate->open();
        QVERIFY(runningWorkComesTo(0));
        const std::optional<std::thread::id> after =
            core::callWithin(lane, 5000ms, [] { return std::this_thread::get_id(); });
        QVERIFY(after.has_value());
        if (refused) {
            QCOMPARE(*after, *firstThread);
            QCOMPARE(lane.threadCount(), std::size_t(1));
        }
        QVERIFY(*after != std::this_thread::get_id());
    }

    // A call that nobody waits for is given up at its limit all the same, and its late notice
    // runs once; one that ends in time never gives it.
    void callNobodyWaitsForIsGivenUpAtItsLimit_data() {
        QTest::addColumn<bool>("late");
        QTest::newRow("ends after its limit") << true;
        QTest::newRow("ends in time") << false;
    }
    void callNobodyWaitsForIsGivenUpAtItsLimit() {
        QFETCH(bool, late);
        core::CallLane lane(1);
        const auto gate = std::make_shared<Gate>();
        if (!late)
            gate->open();
        const auto notices = std::make_shared<std::atomic<int>>(0);
        core::PendingCall call(
            lane, 100ms, [gate] { gate->pass(); }, [notices] { ++*notices; });
        if (late) {
            QTRY_COMPARE_WITH_TIMEOUT(notices->load(), 1, 5000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(call.isSettled(), 5000);
            // Past its limit, where the watch looks at it again.
            std::this_thread::sleep_for(200ms);
            QCOMPARE(notices->load(), 0);
        }
        QVERIFY(call.isSettled());
        // Waiting afterwards tells the same, without a second notice.
        QCOMPARE(call.wait(), !late);
        gate->open();
        QVERIFY(runningWorkComesTo(0));
        QCOMPARE(notices->load(), late ? 1 : 0);
    }

    // A call made on one of the lane's own threads runs there and then, inside the call that
    // thread runs: no second thread, and nothing waits behind itself.
    void callOnTheLanesOwnThreadRunsInPlace() {
        core::CallLane lane(1);
        const std::optional<bool> inPlace = core::callWithin(lane, 5000ms, [&lane] {
            const std::thread::id outer = std::this_thread::get_id();
            const std::optional<std::thread::id> inner =
                core::callWithin(lane, 5000ms, [] { return std::this_thread::get_id(); });
            return inner && *inner == outer && lane.isOwnThread();
        });
        QCOMPARE(inPlace, std::optional<bool>(true));
        QVERIFY(!lane.isOwnThread());
        QCOMPARE(lane.threadCount(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(BoundedCallTest)
#include "tst_boundedcall.moc"
