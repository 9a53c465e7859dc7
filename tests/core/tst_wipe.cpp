// The wipe guard over every text type a secret passes through: wiped when its scope ends by a
// return or by a failure, whatever the text holds by then; a Qt text shared with another copy is
// let go, never written.
#include "Wipe.h"

#include <QTest>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

const char kSecret[] = "0123456789abcdef0123456789abcdef";

struct Failure : std::runtime_error {
    Failure() : std::runtime_error("failed inside the guarded scope") {}
};

// Runs `body` inside a scope guarded for `text`; the body ends by a return, or by a failure when
// `fail` is set. The text is filled inside the scope, after the guard began.
template <typename Text>
void guardedScope(Text& text, bool fail, const std::function<void(Text&)>& fill) {
    try {
        const core::WipedOnExit wiped(text);
        fill(text);
        if (fail)
            throw Failure();
    } catch (const Failure&) {
    }
}

bool allZero(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

} // namespace

class WipeTest : public QObject {
    Q_OBJECT

private slots:
    void wipesWhenTheScopeEnds_data();
    void wipesWhenTheScopeEnds();
    void writesAStandardStringsOwnBytes();
    void letsASharedQtTextGoUnwritten();
};

void WipeTest::wipesWhenTheScopeEnds_data() {
    QTest::addColumn<bool>("fail");
    QTest::newRow("return") << false;
    QTest::newRow("failure") << true;
}

void WipeTest::wipesWhenTheScopeEnds() {
    QFETCH(bool, fail);

    std::string standard;
    guardedScope<std::string>(standard, fail, [](std::string& t) { t = kSecret; });
    QVERIFY(standard.empty());

    QByteArray bytes;
    guardedScope<QByteArray>(bytes, fail, [](QByteArray& t) { t = QByteArray(kSecret); });
    QVERIFY(bytes.isEmpty());

    QString text;
    guardedScope<QString>(text, fail, [](QString& t) { t = QString::fromLatin1(kSecret); });
    QVERIFY(text.isEmpty());

    char buffer[sizeof kSecret];
    using Buffer = char[sizeof kSecret];
    guardedScope<Buffer>(buffer, fail, [](Buffer& t) { std::memcpy(t, kSecret, sizeof t); });
    QVERIFY(allZero(buffer, sizeof buffer));
}

void WipeTest::writesAStandardStringsOwnBytes() {
    // A cleared std::string keeps its buffer, so the bytes the secret stood in can be looked at.
    std::string standard;
    standard.reserve(2 * sizeof kSecret);
    const char* storage = standard.data();
    {
        const core::WipedOnExit wiped(standard);
        standard = kSecret;
        QCOMPARE(standard.data(), storage);
    }
    QCOMPARE(standard.data(), storage);
    QVERIFY(allZero(storage, sizeof kSecret - 1));
}

void WipeTest::letsASharedQtTextGoUnwritten() {
    // Writing a shared text would first give the guarded copy memory of its own and leave the
    // other copy as it was: the other copy must keep its text whole, and the guarded one go.
    QString guardedText = QString::fromLatin1(kSecret);
    const QString otherText = guardedText;
    { const core::WipedOnExit wiped(guardedText); }
    QVERIFY(guardedText.isEmpty());
    QCOMPARE(otherText, QString::fromLatin1(kSecret));

    QByteArray guardedBytes(kSecret);
    const QByteArray otherBytes = guardedBytes;
    { const core::WipedOnExit wiped(guardedBytes); }
    QVERIFY(guardedBytes.isEmpty());
    QCOMPARE(otherBytes, QByteArray(kSecret));

    // A text over memory it does not own is never written either.
    char outside[sizeof kSecret];
    std::memcpy(outside, kSecret, sizeof outside);
    QByteArray raw = QByteArray::fromRawData(outside, qsizetype(sizeof outside - 1));
    { const core::WipedOnExit wiped(raw); }
    QVERIFY(raw.isEmpty());
    QCOMPARE(QByteArray(outside), QByteArray(kSecret));
}

QTEST_GUILESS_MAIN(WipeTest)
#include "tst_wipe.moc"
