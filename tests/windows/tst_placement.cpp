// Where a window opens: the placement rule as a table, and every window's laid-out frame on the
// screens people have (their available areas, without the taskbar).
#include "FakeHost.h"
#include "FormFrame.h"
#include "Placement.h"
#include "TIdHTTP.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "WindowLook.h"

#include <QApplication>
#include <QTest>
#include <memory>

class TestPlacement : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyWindowLook(*qApp); }

    void placeInside_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1280, 1024);
        QTest::newRow("fits: stays") << QRect(539, 348, 663, 418) << screen << QPoint(539, 348);
        QTest::newRow("touches every edge: stays")
            << QRect(0, 0, 1280, 1024) << screen << QPoint(0, 0);
        QTest::newRow("past the bottom: up by the overlap")
            << QRect(597, 240, 663, 640) << QRect(0, 0, 1366, 740) << QPoint(597, 100);
        QTest::newRow("past the right: left by the overlap")
            << QRect(806, 398, 196, 231) << QRect(0, 0, 900, 700) << QPoint(704, 398);
        QTest::newRow("past both: up and left")
            << QRect(806, 398, 196, 231) << QRect(0, 0, 900, 500) << QPoint(704, 269);
        QTest::newRow("left of the area (a panel on the left): right")
            << QRect(10, 100, 200, 200) << QRect(48, 0, 1232, 1024) << QPoint(48, 100);
        QTest::newRow("above the area (a panel on top): down")
            << QRect(100, 5, 200, 200) << QRect(0, 30, 1280, 994) << QPoint(100, 30);
        QTest::newRow("taller than the area: its top, least move across")
            << QRect(1200, 240, 200, 900) << QRect(0, 0, 1280, 700) << QPoint(1080, 0);
        QTest::newRow("larger than the area: its top-left corner")
            << QRect(597, 240, 1400, 900) << QRect(0, 30, 1280, 690) << QPoint(0, 30);
        QTest::newRow("second screen to the right")
            << QRect(2200, 900, 663, 418) << QRect(1920, 0, 1280, 1024) << QPoint(2200, 606);
        QTest::newRow("left of a second screen")
            << QRect(1800, 100, 300, 200) << QRect(1920, 0, 1280, 1024) << QPoint(1920, 100);
    }
    void placeInside() {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, expected);
        const QPoint corner = ::placeInside(frame, available);
        QCOMPARE(corner, expected);
        if (frame.width() <= available.width() && frame.height() <= available.height())
            QVERIFY(available.contains(QRect(corner, frame.size())));
    }

    // Every window's frame as laid out, with the frame a window manager is expected to draw, on
    // the available areas of common screens: the place the rule gives is wholly inside, and on
    // the screen the layout was made for it is the laid-out place itself.
    void everyWindowFitsCommonScreens_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("laidOutPlace");
        QTest::newRow("1280x1024") << QRect(0, 0, 1280, 1024) << true;
        QTest::newRow("1280x1024, a 25-pixel taskbar") << QRect(0, 0, 1280, 999) << true;
        QTest::newRow("1366x768, a 30-pixel taskbar") << QRect(0, 0, 1366, 738) << false;
        // 1920 x 1080 at 150 %: 1280 x 720 logical pixels, the taskbar 30 of them.
        QTest::newRow("1920x1080 at 1.5, a taskbar") << QRect(0, 0, 1280, 690) << false;
        QTest::newRow("2560x1600 at 2, a taskbar") << QRect(0, 0, 1280, 770) << false;
        QTest::newRow("1024x600, a panel on top") << QRect(0, 27, 1024, 573) << false;
    }
    void everyWindowFitsCommonScreens() {
        QFETCH(QRect, available);
        QFETCH(bool, laidOutPlace);
        FakeHost host;
        Settings settings;
        web::TIdHTTP feed;
        const std::unique_ptr<QWidget> windows[] = {
            std::make_unique<TForm1>(host, settings),
            std::make_unique<TForm2>(host, settings, feed), std::make_unique<TForm3>(host),
            std::make_unique<TForm4>(host), std::make_unique<TForm5>(host, settings)};
        for (const auto& window : windows) {
            // The login window takes the size of its contents (menu bar and client area).
            const QSize size = window->objectName() == QLatin1String("Form1") ? window->sizeHint()
                                                                              : window->size();
            const QRect frame(window->pos(), size.grownBy(kExpectedFrameMargins));
            const QPoint corner = ::placeInside(frame, available);
            QRect placed(corner, frame.size());
            // Wholly inside; a frame longer than the area starts where the area starts.
            if (frame.height() > available.height()) {
                QCOMPARE(placed.top(), available.top());
                placed.setHeight(available.height());
            }
            QVERIFY2(available.contains(placed), qPrintable(window->objectName()));
            if (laidOutPlace)
                QCOMPARE(corner, window->pos());
        }
    }
};

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
