// The settings window: its layout table, Tab stops, and how the check box and the radio buttons
// disable the interval field.
#include "FakeHost.h"
#include "LayoutCheck.h"
#include "Unit4.h"
#include "WindowFrames.h"
#include "WindowLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Drives real TForm4 windows with simulated mouse and key events, then compares their controls,
// found by object name, with expected state, colours and text. Each test builds its form on a
// FakeHost of its own, so no window state passes from one test or data row to the next. Tests that
// depend on the keyboard focus call showActive first, then feed step strings to perform, and then
// read the controls and what the host recorded. A failed check inside a helper ends only that
// helper, which is why several callers ask currentTestFailed() before they go on.
const QColor kCream(255, 251, 240);

// One user action on the window: "click X" (left mouse button), "space X" (space bar on the
// focused control), "left X" or "right X" (arrow key on the focused control).
void perform(TForm4& form, const QString& step) {
    // "click RadioButton1" splits into the action "click" and the object name "RadioButton1".
    // findChild searches the whole tree, so controls nested inside the scroll area are found too,
    // and an unknown name fails with the step as its message.
    const QStringList parts = step.split(QLatin1Char(' '));
    QWidget* control = form.findChild<QWidget*>(parts.value(1));
    QVERIFY2(control, qPrintable(step));
    // A click lands in the middle of the control and leaves the focus to the control's own policy,
    // so this branch returns before the focus handling below.
    if (parts[0] == QLatin1String("click")) {
        QTest::mouseClick(control, Qt::LeftButton);
        return;
    }
    // Setting the focus from code also reaches a control that Tab skips, as "space RadioButton2"
    // needs while that button is unselected. A disabled control does not take the focus, and
    // without an active window focusWidget() is null, so either case fails the comparison below.
    control->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), control);
    if (parts[0] == QLatin1String("space"))
        QTest::keyClick(control, Qt::Key_Space);
    else if (parts[0] == QLatin1String("left"))
        QTest::keyClick(control, Qt::Key_Left);
    else if (parts[0] == QLatin1String("right"))
        QTest::keyClick(control, Qt::Key_Right);
    else
        QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
}

// Key tests need this because Qt reports a focus widget only for the active window.
// activateWindow() merely asks the platform, setActiveWindow() makes the form active inside Qt,
// and the final wait confirms it.
void showActive(QWidget& form) {
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// The controls Tab visits from the focused one, until the focus comes back to where it started.
QStringList tabCycle(QWidget& form) {
    // The control that had the focus comes last in the result, not first: starting on Edit1, the
    // list reads CheckBox1, Button1, Edit1. QVERIFY cannot be used here, since its bare return
    // does not fit a function that returns a value, so trouble is reported as an odd list entry.
    QStringList visited;
    QWidget* start = QApplication::focusWidget();
    // The limit ends the loop if the focus gets stuck or circles without coming back to the start.
    // The list then has 20 names and cannot equal a shorter expected cycle.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        // The null test must come before the next round, because keyClick needs a widget to send
        // the key to.
        if (!now || now->window() != &form)
            return visited << QStringLiteral("<focus left the window>");
        visited << now->objectName();
        if (now == start)
            break;
    }
    return visited;
}

} // namespace

// QTest runs each private slot as a test and pairs it with the slot of the same name plus "_data",
// calling the test once per row. The names of such a pair must therefore change together, and a
// QFETCH variable must match its column in name and type.
class TestUnit4 : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, so each form is built after the look has been applied. If
    // it fails, QTest does not run the tests.
    void initTestCase() { QVERIFY(applyWindowLook(*qApp)); }

    void layout_data() {
        // The braces after the class name hold x, y, width and height: CheckBox1 at {48, 112, 97,
        // 17} covers x 48 to 144 and y 112 to 128, which the pixel positions in backgrounds() rely
        // on. Empty braces leave a field at its default.
        const ControlRow rows[] = {
            {"Label1", "QLabel", {40, 8, 81, 16}, "Настройки", {13, true, false}, {}},
            {"StaticText1", "QLabel", {0, 72, 96, 17}, "Обавлять каждые", {}, {}},
            {"StaticText2", "QLabel", {136, 72, 27, 17}, "мин.", {}, {}},
            {"Edit1", "QLineEdit", {96, 72, 33, 21}, "", {}, {}},
            {"StaticText3", "QLabel", {8, 24, 151, 17}, "Автоматическое обнавление", {}, {}},
            {"RadioButton1", "QRadioButton", {24, 48, 41, 17}, "Вкл", {}, {}},
            {"RadioButton2", "QRadioButton", {72, 48, 65, 17}, "Выкл", {}, {}},
            {"CheckBox1", "QCheckBox", {48, 112, 97, 17}, "Авто запуск", {}, {}},
            {"Button1", "QPushButton", {64, 160, 57, 25}, "ок", {16, true, false}, {}},
        };
        addControlRows(rows);
    }
    void layout() {
        QFETCH(ControlRow, row);
        FakeHost host;
        TForm4 form(host);
        checkControl(&form, row);
        if (QTest::currentTestFailed())
            return;
        // The lookup asks for a QLabel, so it gives null for the edit field, the buttons and the
        // check box, and only the label rows go through these extra checks.
        if (const auto* label = form.findChild<QLabel*>(row.name)) {
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
            const QByteArray overflow = labelOverflow(*label);
            QVERIFY2(overflow.isEmpty(), overflow.constData());
        }
    }

    void frame() {
        FakeHost host;
        TForm4 form(host);
        // Building the form must not show it; it appears only on the explicit show().
        QVERIFY(!form.isVisible());
        form.show();
        checkFrame(form);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(form.palette().color(QPalette::Window), kCream);
    }

    // What the user sees: the window's cream, and the check box on the button-highlight colour.
    void backgrounds() {
        FakeHost host;
        TForm4 form(host);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QColor highlight = form.palette().color(QPalette::Light);
        // If the two colours were equal, the pixel checks below could not tell the check box from
        // the window around it.
        QVERIFY(highlight != kCream);
        // Positions in the grabbed image are device pixels, so they agree with the layout table at
        // a device pixel ratio of 1.
        const QImage image = form.grab().toImage();
        QCOMPARE(image.pixelColor(2, 2), kCream);
        QCOMPARE(image.pixelColor(180, 195), kCream);
        // The right end of the check box, past its text.
        QCOMPARE(image.pixelColor(48 + 95, 112 + 1), highlight);
        QCOMPARE(image.pixelColor(48 + 95, 112 + 15), highlight);
        // x = 47 is one pixel left of the check box, whose area starts at 48, so the window's
        // cream must show there again.
        QCOMPARE(image.pixelColor(48 - 1, 112 + 8), kCream);
    }

    void scrollsWhenMadeSmaller() {
        FakeHost host;
        TForm4 form(host);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* scrollArea = form.findChild<QScrollArea*>("scrollArea");
        QVERIFY(!scrollArea->horizontalScrollBar()->isVisible());
        QVERIFY(!scrollArea->verticalScrollBar()->isVisible());
        // Smaller than the controls need in both directions: CheckBox1 reaches x = 145 and Button1
        // reaches y = 185, so both bars have to appear.
        form.resize(120, 100);
        QTRY_VERIFY(scrollArea->horizontalScrollBar()->isVisible());
        QVERIFY(scrollArea->verticalScrollBar()->isVisible());
    }

    void startState() {
        FakeHost host;
        TForm4 form(host);
        // Neither radio button is selected at first. Once one is, clicks only move the selection
        // between them, so this state exists only on a fresh form.
        QVERIFY(!form.findChild<QRadioButton*>("RadioButton1")->isChecked());
        QVERIFY(!form.findChild<QRadioButton*>("RadioButton2")->isChecked());
        QVERIFY(!form.findChild<QCheckBox*>("CheckBox1")->isChecked());
        QVERIFY(!form.findChild<QCheckBox*>("CheckBox1")->isTristate());
        const auto* interval = form.findChild<QLineEdit*>("Edit1");
        QVERIFY(interval->isEnabled());
        QVERIFY(interval->text().isEmpty());
        QCOMPARE(interval->maxLength(), 32767); // Qt's default: no limit of our own
        QVERIFY(!interval->validator());
        QVERIFY(interval->inputMask().isEmpty());
    }

    // A radio button is a Tab stop only while it is selected.
    void tabStops_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("cycle"); // Tab from the focused control, round to it
        QTest::newRow("at start") << QStringList{} << QStringList{"CheckBox1", "Button1", "Edit1"};
        QTest::newRow("Вкл selected")
            << QStringList{"click RadioButton1", "click Edit1"}
            << QStringList{"RadioButton1", "CheckBox1", "Button1", "Edit1"};
        // The click leaves the focus on RadioButton2, so the cycle ends there. Edit1 drops out
        // because it is disabled, RadioButton1 because it is unselected.
        QTest::newRow("Выкл selected, field disabled")
            << QStringList{"click RadioButton2"}
            << QStringList{"CheckBox1", "Button1", "RadioButton2"};
        QTest::newRow("Выкл then Вкл")
            << QStringList{"click RadioButton2", "click RadioButton1"}
            << QStringList{"CheckBox1", "Button1", "Edit1", "RadioButton1"};
        // Clearing the box does not bring Edit1 back into the cycle: the field stays disabled
        // after the second click, and with no radio button selected just two stops remain.
        QTest::newRow("check box cleared again")
            << QStringList{"click CheckBox1", "click CheckBox1"}
            << QStringList{"Button1", "CheckBox1"};
    }
    void tabStops() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, cycle);
        FakeHost host;
        TForm4 form(host);
        showActive(form);
        // The first Tab stop gets the focus when the window first becomes active.
        QCOMPARE(QApplication::focusWidget(), form.findChild<QWidget*>("Edit1"));
        for (const QString& step : steps)
            perform(form, step);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(tabCycle(form), cycle);
        QVERIFY(host.errors.isEmpty());
    }

    void intervalField_data() {
        // Steps run in order on a fresh form, and the four flags give the state after the last
        // one. The field's state depends on that order, not just on which controls end up
        // selected.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("on");  // "Вкл" selected
        QTest::addColumn<bool>("off"); // "Выкл" selected
        QTest::addColumn<bool>("checked");

        QTest::newRow("nothing") << QStringList{} << true << false << false << false;
        QTest::newRow("check box checked by mouse")
            << QStringList{"click CheckBox1"} << false << false << false << true;
        QTest::newRow("check box checked by space bar")
            << QStringList{"space CheckBox1"} << false << false << false << true;
        QTest::newRow("check box checked then cleared")
            << QStringList{"click CheckBox1", "click CheckBox1"} << false << false << false
            << false;
        // The first click disables the field, selecting "Вкл" enables it, and the space bar then
        // clears the box and disables it again. Any change of the check box disables the field, in
        // either direction.
        QTest::newRow("clearing a checked box disables a field enabled meanwhile")
            << QStringList{"click CheckBox1", "click RadioButton1", "space CheckBox1"} << false
            << true << false << false;
        QTest::newRow("Выкл by mouse")
            << QStringList{"click RadioButton2"} << false << false << true << false;
        QTest::newRow("Выкл by space bar")
            << QStringList{"space RadioButton2"} << false << false << true << false;
        // An arrow key moves the selection as well as the focus within the group, so the field
        // must react to the selection changing and not only to mouse clicks.
        QTest::newRow("Выкл by arrow key from Вкл")
            << QStringList{"click RadioButton1", "right RadioButton1"} << false << false << true
            << false;
        QTest::newRow("Вкл leaves the field enabled")
            << QStringList{"click RadioButton1"} << true << true << false << false;
        QTest::newRow("Вкл enables the field after Выкл")
            << QStringList{"click RadioButton2", "click RadioButton1"} << true << true << false
            << false;
        QTest::newRow("Вкл by arrow key from Выкл")
            << QStringList{"click RadioButton2", "left RadioButton2"} << true << true << false
            << false;
        QTest::newRow("Вкл enables the field after the check box")
            << QStringList{"click CheckBox1", "click RadioButton1"} << true << true << false
            << true;
        QTest::newRow("Выкл clicked again stays disabled")
            << QStringList{"click RadioButton2", "click RadioButton2"} << false << false << true
            << false;
        // The second click on "Вкл" finds it already selected, so nothing is toggled and the field
        // stays as the check box left it, disabled.
        QTest::newRow("Вкл clicked again while selected changes nothing")
            << QStringList{"click RadioButton1", "click CheckBox1", "click RadioButton1"} << false
            << true << false << true;
        QTest::newRow("Вкл then Выкл") << QStringList{"click RadioButton1", "click RadioButton2"}
                                       << false << false << true << false;
    }
    void intervalField() {
        QFETCH(QStringList, steps);
        QFETCH(bool, enabled);
        QFETCH(bool, on);
        QFETCH(bool, off);
        QFETCH(bool, checked);
        FakeHost host;
        TForm4 form(host);
        showActive(form);
        for (const QString& step : steps)
            perform(form, step);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(form.findChild<QLineEdit*>("Edit1")->isEnabled(), enabled);
        QCOMPARE(form.findChild<QRadioButton*>("RadioButton1")->isChecked(), on);
        QCOMPARE(form.findChild<QRadioButton*>("RadioButton2")->isChecked(), off);
        QCOMPARE(form.findChild<QCheckBox*>("CheckBox1")->isChecked(), checked);
        // None of the steps may close the window or make the form call on the host, so its records
        // stay empty.
        QVERIFY(form.isVisible());
        QVERIFY(host.closed.isEmpty());
        QVERIFY(host.shown.isEmpty());
        QVERIFY(host.errors.isEmpty());
    }

    void typedTextStaysGreyed() {
        FakeHost host;
        TForm4 form(host);
        showActive(form);
        auto* interval = form.findChild<QLineEdit*>("Edit1");
        // The letter is deliberate input: the field has no validator or mask, so "15x" is taken
        // whole.
        QTest::keyClicks(interval, QStringLiteral("15x"));
        QCOMPARE(interval->text(), QStringLiteral("15x"));
        // This picture has to be taken before the click below disables the field.
        const QImage enabledLook = interval->grab().toImage();

        perform(form, QStringLiteral("click CheckBox1"));
        QVERIFY(!interval->isEnabled());
        // A disabled widget discards key events even when they are sent straight to it, so the "9"
        // must not arrive.
        QTest::keyClicks(interval, QStringLiteral("9"));
        QCOMPARE(interval->text(), QStringLiteral("15x"));

        // The text is still drawn, in the disabled text colour instead of the normal one.
        const QColor normalText = interval->palette().color(QPalette::Active, QPalette::Text);
        const QColor greyText = interval->palette().color(QPalette::Disabled, QPalette::Text);
        QVERIFY(normalText != greyText);
        // Counts exact colour matches and skips a two-pixel border, so the frame does not add to
        // the count. Smoothed glyph edges have mixed colours and do not match, hence the loose
        // "more than 10" below.
        const auto countPixels = [](const QImage& image, const QColor& colour) {
            int count = 0;
            for (int y = 2; y < image.height() - 2; ++y)
                for (int x = 2; x < image.width() - 2; ++x)
                    count += image.pixelColor(x, y) == colour;
            return count;
        };
        const QImage disabledLook = interval->grab().toImage();
        QVERIFY(countPixels(enabledLook, normalText) > 10);
        QCOMPARE(countPixels(disabledLook, normalText), 0);
        QVERIFY(countPixels(disabledLook, greyText) > 10);
    }

    // "ок" closes through the shell, the frame's close box by Qt's default; both only hide.
    void stateSurvivesClosing_data() {
        QTest::addColumn<bool>("byOk");
        QTest::newRow("ок") << true;
        QTest::newRow("close box") << false;
    }
    void stateSurvivesClosing() {
        QFETCH(bool, byOk);
        FakeHost host;
        TForm4 form(host);
        showActive(form);
        auto* interval = form.findChild<QLineEdit*>("Edit1");
        QTest::keyClicks(interval, QStringLiteral("30"));
        // Both steps leave the field disabled, so after reopening the test can check typed text,
        // disabled state, radio choice, check mark and position together.
        perform(form, QStringLiteral("click RadioButton2"));
        perform(form, QStringLiteral("click CheckBox1"));
        form.move(500, 300);

        if (byOk)
            QTest::mouseClick(form.findChild<QWidget*>("Button1"), Qt::LeftButton);
        else
            QVERIFY(form.close());
        QVERIFY(!form.isVisible());
        // Only the button goes through the host, which records the form once; the close box leaves
        // that list empty.
        QCOMPARE(host.closed, byOk ? QList<QWidget*>{&form} : QList<QWidget*>{});
        QVERIFY(host.shown.isEmpty());

        // The same form object is shown again, so what is read below is state that outlived
        // hiding, not state loaded anew.
        showActive(form);
        QCOMPARE(interval->text(), QStringLiteral("30"));
        QVERIFY(!interval->isEnabled());
        QVERIFY(!form.findChild<QRadioButton*>("RadioButton1")->isChecked());
        QVERIFY(form.findChild<QRadioButton*>("RadioButton2")->isChecked());
        QVERIFY(form.findChild<QCheckBox*>("CheckBox1")->isChecked());
        QCOMPARE(form.pos(), QPoint(500, 300));
        QVERIFY(host.errors.isEmpty());
    }
};

// Supplies main() with the application object the widgets need. The .moc include has to stay,
// since the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUnit4)
#include "tst_unit4.moc"
