// The bounded name lookup both the HTTP client and the connection check use: an answer in time
// comes back, a lookup that hangs is left behind without harm, and one that fails with an
// exception hands it to the caller instead of ending the program.
#include "NameLookup.h"

#include <QTest>

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

class NameLookupTest : public QObject {
    Q_OBJECT

private slots:
    void boundsTheLookup_data();
    void boundsTheLookup();
};

void NameLookupTest::boundsTheLookup_data() {
    QTest::addColumn<int>("behaviour"); // 0 answers, 1 hangs past the limit, 2 throws
    QTest::addColumn<QString>("outcome");
    QTest::newRow("answers in time") << 0 << "127.0.0.116";
    QTest::newRow("hangs past the limit") << 1 << "no answer";
    QTest::newRow("throws") << 2 << "failed: resolver broke";
}

void NameLookupTest::boundsTheLookup() {
    QFETCH(int, behaviour);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    QString outcome;
    {
        // The address answered is the name's last byte, so a wrong name shows in the outcome.
        const web::NameLookup lookup = [behaviour, finished](const std::string& name) {
            if (behaviour == 1)
                std::this_thread::sleep_for(400ms);
            finished->store(true);
            if (behaviour == 2)
                throw std::runtime_error("resolver broke");
            const auto last = static_cast<std::uint8_t>(name.back());
            return web::LookupReply{0, 0, {{127, 0, 0, last}, {10, 0, 0, 1}}};
        };
        try {
            const std::optional<web::LookupReply> reply =
                web::lookupWithinLimit(lookup, "host.test", behaviour == 1 ? 50ms : 5000ms);
            if (!reply)
                outcome = "no answer";
            else
                outcome = QString("%1.%2.%3.%4")
                              .arg(reply->addresses.front()[0])
                              .arg(reply->addresses.front()[1])
                              .arg(reply->addresses.front()[2])
                              .arg(reply->addresses.front()[3]);
        } catch (const std::runtime_error& failure) {
            outcome = QString("failed: ") + failure.what();
        }
    }
    QTEST(outcome, "outcome");
    // The caller's lookup and name are gone; a late answer must land in memory the helper
    // thread owns (AddressSanitizer watches this in the sanitizer build).
    QTRY_VERIFY_WITH_TIMEOUT(finished->load(), 5000);
    std::this_thread::sleep_for(50ms);
}

QTEST_GUILESS_MAIN(NameLookupTest)
#include "tst_namelookup.moc"
