// The wait for a blocking call: the call runs on a worker thread, its result or failure comes back
// unchanged, the event loop keeps turning meanwhile, and the user's input waits until the end.
#include "BusyCursor.h"
#include "CommandError.h"
#include "IdExceptions.h"
#include "OffThreadWait.h"
#include "Worker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#ifdef KVILON_PLATFORM_INPUT // set by the build where Qt's platform interface is installed
#include <qpa/qwindowsysteminterface.h>
#endif

using namespace std::chrono_literals;

namespace {

// Ticks every 5 ms and keeps the longest gap between two ticks (or since the start).
class StallMeter {
public:
    StallMeter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(5);
        clock_.start();
    }
    int ticks() const { return ticks_; }
    qint64 longestStallMs() const { return longest_; }

private:
    void tick() {
        ++ticks_;
        longest_ = std::max(longest_, clock_.restart());
    }
    QTimer timer_;
    QElapsedTimer clock_;
    int ticks_ = 0;
    qint64 longest_ = 0;
};

} // namespace

Q_DECLARE_METATYPE(std::function<void()>)

class TestOffThreadWait : public QObject {
    Q_OBJECT

private slots:
    void returnsTheValueFromTheWorker() {
        const std::thread::id gui = std::this_thread::get_id();
        std::thread::id worker;
        const std::string value = runOffThread([&] {
            worker = std::this_thread::get_id();
            return std::string("reply body");
        });
        QCOMPARE(value, std::string("reply body"));
        QVERIFY(worker != gui);
        QVERIFY(!isWaitingOffThread());
    }

    // A failure comes out of the wait as the same kind, with the same message, so the shell's
    // error box shows what it showed when the call ran on the user-interface thread.
    void rethrowsTheFailureUnchanged_data() {
        QTest::addColumn<std::function<void()>>("failing");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("socket error") << std::function<void()>([] {
            throw web::EIdSocketError(10061, "Socket Error # 10061\r\nConnection refused.");
        }) << "EIdSocketError"
                                      << "Socket Error # 10061\r\nConnection refused.";
        QTest::newRow("read timeout")
            << std::function<void()>([] { throw web::EIdReadTimeout(); }) << "EIdReadTimeout"
            << "Read Timeout";
        QTest::newRow("protocol") << std::function<void()>([] {
            throw web::EIdHTTPProtocolException("HTTP/1.1 404 Not Found", 404, "x");
        }) << "EIdHTTPProtocolException"
                                  << "HTTP/1.1 404 Not Found";
        QTest::newRow("standard") << std::function<void()>([] { throw std::bad_alloc(); })
                                  << "bad_alloc"
                                  << "std::bad_alloc";
    }
    void rethrowsTheFailureUnchanged() {
        QFETCH(std::function<void()>, failing);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        try {
            waitOffThread(failing);
            QFAIL("no failure came out");
        } catch (const web::EIdSocketError& failure) {
            QCOMPARE(kind, "EIdSocketError");
            QCOMPARE(failure.errorCode(), 10061);
            QCOMPARE(QString::fromLatin1(failure.what()), message);
        } catch (const web::EIdReadTimeout& failure) {
            QCOMPARE(kind, "EIdReadTimeout");
            QCOMPARE(QString::fromLatin1(failure.what()), message);
        } catch (const web::EIdHTTPProtocolException& failure) {
            QCOMPARE(kind, "EIdHTTPProtocolException");
            QCOMPARE(failure.statusCode(), 404);
            QCOMPARE(QString::fromLatin1(failure.what()), message);
        } catch (const std::bad_alloc& failure) {
            QCOMPARE(kind, "bad_alloc");
            QCOMPARE(QString::fromLatin1(failure.what()), message);
        }
        QVERIFY(!isWaitingOffThread());
    }

    // Timers, painting and the window manager's pings are events too: they go on while the
    // worker blocks. The longest stall is reported, not asserted (bench/run measures it).
    void theEventLoopTurnsWhileTheWorkerBlocks() {
        QWidget window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        StallMeter meter;
        int paintsDuringWait = 0;
        QTimer repaint;
        QObject::connect(&repaint, &QTimer::timeout, [&] {
            if (isWaitingOffThread()) {
                window.repaint();
                ++paintsDuringWait;
            }
        });
        repaint.start(50);
        bool waitingSeen = false;
        QTimer::singleShot(20, [&] { waitingSeen = isWaitingOffThread(); });
        waitOffThread([] { std::this_thread::sleep_for(600ms); });
        QVERIFY(waitingSeen);
        QVERIFY2(meter.ticks() > 10, qPrintable(QString::number(meter.ticks())));
        QVERIFY(paintsDuringWait > 0);
        qInfo("600 ms wait: %d timer ticks, longest stall of the event loop %lld ms", meter.ticks(),
              meter.longestStallMs());
    }

    // Asked to end while a call is under way, the wait still lasts until the worker is done with
    // what it borrowed; the program's loop then stops.
    void anEndRequestDuringTheWaitLetsTheWorkerFinish() {
        bool workerFinished = false;
        QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
        int code = -1;
        QTimer::singleShot(0, [&] {
            waitOffThread([&] {
                std::this_thread::sleep_for(300ms);
                workerFinished = true;
            });
            QVERIFY(workerFinished);
        });
        code = QCoreApplication::exec();
        QCOMPARE(code, 0);
        QVERIFY(workerFinished);
    }

    // Every wait, and work handed over without waiting, runs on one and the same worker: no
    // thread is started and ended per call.
    void everyCallRunsOnTheOneWorker() {
        std::set<std::thread::id> threads;
        std::mutex mutex;
        const auto note = [&] {
            const std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        };
        for (int i = 0; i < 5; ++i)
            waitOffThread(note);
        (void)runOffThread([&] {
            note();
            return 1;
        });
        core::postToWorker(note);
        QVERIFY(core::waitUntilWorkerIdle(5s));
        const std::lock_guard lock(mutex);
        QCOMPARE(threads.size(), std::size_t(1));
        QVERIFY(*threads.begin() != std::this_thread::get_id());
    }

    // Given up (the program is asked to end), the wait ends at once with the silent kind, while
    // the call runs on to its end with what it owns; the next wait is served after it.
    void aGivenUpWaitEndsAtOnceAndTheCallRunsOn() {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        QTimer::singleShot(50, [] { giveUpWaiting(); });
        bool aborted = false;
        try {
            waitOffThread([finished, owned = std::string(1000, 'x')] {
                std::this_thread::sleep_for(500ms);
                finished->store(owned.size() == 1000);
            });
        } catch (const EAbort&) {
            aborted = true;
        }
        QVERIFY(aborted);
        QVERIFY(!isWaitingOffThread());
        QVERIFY(!finished->load());
        QVERIFY(core::isWorkerBusy());
        QCOMPARE(runOffThread([finished] { return finished->load(); }), true);
        // Outside a wait, giving up does nothing to the next one.
        giveUpWaiting();
        QCOMPARE(runOffThread([] { return 7; }), 7);
    }

    // The busy cursor: never for a wait too short to see it, and once a wait has gone on for a
    // while, kept until the command ends.
    void theBusyCursorComesOnlyForALongWait_data() {
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("cursorSeen");
        QTest::newRow("20 ms") << 20 << false;
        QTest::newRow("700 ms") << 700 << true;
    }
    void theBusyCursorComesOnlyForALongWait() {
        QFETCH(int, waitMs);
        QFETCH(bool, cursorSeen);
        bool seen = false;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            seen = seen || (cursor && cursor->shape() == Qt::WaitCursor);
        });
        sampler.start(5);
        {
            const BusyCursor busy;
            waitOffThread(
                [waitMs] { std::this_thread::sleep_for(std::chrono::milliseconds(waitMs)); });
        }
        QCOMPARE(seen, cursorSeen);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

#ifdef KVILON_PLATFORM_INPUT
    // Input that arrives from the platform while the worker blocks (a click, typed keys, the
    // window's close button) is handled only after the wait, in the order it came.
    void userInputIsHeldUntilTheWaitEnds() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QPushButton(QStringLiteral("Команда"));
        auto* field = new QLineEdit;
        layout->addWidget(button);
        layout->addWidget(field);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QStringList seen;
        QObject::connect(button, &QPushButton::clicked, [&] {
            seen << (isWaitingOffThread() ? "click during the wait" : "click");
        });
        QObject::connect(field, &QLineEdit::textEdited, [&](const QString& text) {
            seen << (isWaitingOffThread() ? "key during the wait" : "key " + text);
        });
        bool closed = false;
        struct CloseWatch : QObject {
            bool* closed;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Close) {
                    *closed = !isWaitingOffThread();
                    event->ignore();
                    return true;
                }
                return false;
            }
        } closeWatch;
        closeWatch.closed = &closed;
        window.installEventFilter(&closeWatch);

        QWindow* handle = window.windowHandle();
        const QPointF at = QPointF(button->mapTo(&window, button->rect().center()));
        const QPointF global = QPointF(window.mapToGlobal(at.toPoint()));
        QTimer::singleShot(50, [&] {
            using Async = QWindowSystemInterface::AsynchronousDelivery;
            QWindowSystemInterface::handleKeyEvent<Async>(handle, QEvent::KeyPress, Qt::Key_A,
                                                          Qt::NoModifier, QStringLiteral("a"));
            QWindowSystemInterface::handleKeyEvent<Async>(handle, QEvent::KeyRelease, Qt::Key_A,
                                                          Qt::NoModifier, QStringLiteral("a"));
            QWindowSystemInterface::handleMouseEvent<Async>(
                handle, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
            QWindowSystemInterface::handleMouseEvent<Async>(
                handle, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
            QWindowSystemInterface::handleCloseEvent<Async>(handle);
        });
        waitOffThread([] { std::this_thread::sleep_for(400ms); });
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(", ")));
        QVERIFY(!closed);
        QTRY_COMPARE(seen, (QStringList{"key a", "click"}));
        QTRY_VERIFY(closed);
    }
#endif
};

QTEST_MAIN(TestOffThreadWait)
#include "tst_offthreadwait.moc"
