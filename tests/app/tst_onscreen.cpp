// Every window opens wholly inside the available area of the screen, through the real shell, on
// the screen this process runs on (CTest runs it at 1280 x 1024, 1366 x 768 and 1920 x 1080 at
// 150 %); where the layout was made for the screen, at its laid-out place. A window moved by the
// user opens again where the user left it.
#include "OffscreenActivation.h"
#include "RecordingBoxes.h"
#include "Shell.h"
#include "WindowLook.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

namespace {
const FormId kForms[] = {FormId::Login, FormId::Account, FormId::Author, FormId::Settings,
                         FormId::Addons};
const QPoint kLaidOut[] = {{360, 420}, {539, 348}, {232, 459}, {806, 398}, {597, 240}};
} // namespace

class TestOnScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        applyWindowLook(*qApp);
        const QScreen* screen = QGuiApplication::primaryScreen();
        qInfo("screen %dx%d, available %d,%d %dx%d, device pixel ratio %.2f",
              screen->geometry().width(), screen->geometry().height(),
              screen->availableGeometry().x(), screen->availableGeometry().y(),
              screen->availableGeometry().width(), screen->availableGeometry().height(),
              screen->devicePixelRatio());
    }

    void everyWindowOpensInsideTheAvailableArea() {
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const bool layoutScreen = available.width() >= 1280 && available.height() >= 1024 &&
                                  QGuiApplication::primaryScreen()->devicePixelRatio() == 1;
        for (int i = 0; i < 5; ++i) {
            QWidget* window = shell.form(kForms[i]);
            shell.showForm(kForms[i]);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            const QRect frame = window->frameGeometry();
            QVERIFY2(available.contains(frame), qPrintable(window->objectName()));
            if (layoutScreen)
                QCOMPARE(frame.topLeft(), kLaidOut[i]);
        }
    }

    void theUsersPlaceSurvivesHiding() {
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        QWidget* window = shell.form(FormId::Settings);
        shell.showForm(FormId::Settings);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->move(10, 20);
        window->resize(150, 120);
        shell.closeForm(window);
        shell.showForm(FormId::Settings);
        QCOMPARE(window->pos(), QPoint(10, 20));
        QCOMPARE(window->size(), QSize(150, 120));
    }
};

QTEST_MAIN(TestOnScreen)
#include "tst_onscreen.moc"
