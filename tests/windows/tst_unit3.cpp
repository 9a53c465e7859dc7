// The author window: its layout table, the one Tab stop, the inert e-mail lines, and the way back
// to the login window.
#include "FakeHost.h"
#include "LayoutCheck.h"
#include "Unit3.h"
#include "WindowFrames.h"
#include "WindowLook.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

namespace {

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

// These are the lines whose rows in layout_data() have a null text. personalLines() checks their
// wording by rule, so a new line of this kind belongs in both places.
const QStringList kPersonalLines{"StaticText2", "StaticText8", "StaticText9", "StaticText11",
                                 "Label1"};
const QStringList kEmailLines{"StaticText8", "StaticText9"};

// Finds labels by type, so Label1 is included although its name differs from the others.
QList<QLabel*> staticTexts(const TForm3& form) {
    return form.findChildren<QLabel*>();
}

} // namespace

// The tests build their own host and form, and the host records what the form asks of it. An empty
// record is therefore the proof that an action did nothing beyond the window.
class TestUnit3 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyWindowLook(*qApp)); }

    // The personal lines are checked for geometry, font and colour; their wording is our own.
    void layout_data() {
        const FontSpec bold12{16, true, false};
        const FontSpec link12{16, false, true};
        // A null QString() leaves the text out of the comparison, and layout() then requires just
        // that it is not empty. The other texts are compared exactly, double spaces included.
        const ControlRow rows[] = {
            {"Label1", "QLabel", {240, 216, 155, 20}, QString(), bold12, {}},
            {"StaticText1",
             "QLabel",
             {256, 24, 167, 28},
             "Автор программы",
             {19, false, false},
             kRed},
            {"StaticText2", "QLabel", {16, 64, 647, 20}, QString(), {13, true, false}, kBlack},
            {"StaticText3",
             "QLabel",
             {32, 104, 611, 24},
             "Я программист, с небольшим опятом. Программу делал долгое время.",
             bold12,
             {}},
            {"StaticText4",
             "QLabel",
             {0, 144, 692, 24},
             "Если вы хотите чтобы я добавил что то в программу  напишите идею на Kvilon",
             bold12,
             {}},
            {"StaticText5",
             "QLabel",
             {128, 264, 417, 24},
             "Если хотите связаться со мной лично, пишите...",
             bold12,
             kRed},
            {"StaticText6", "QLabel", {128, 296, 59, 24}, "E-mail:", bold12, {}},
            {"StaticText7", "QLabel", {328, 296, 35, 24}, "или", bold12, {}},
            {"StaticText8", "QLabel", {184, 296, 135, 24}, QString(), link12, kBlue},
            {"StaticText9", "QLabel", {376, 296, 160, 24}, QString(), link12, kBlue},
            {"StaticText10",
             "QLabel",
             {160, 336, 349, 24},
             "Можете написать мне письмо на Kvilon",
             bold12,
             {}},
            {"StaticText11", "QLabel", {136, 184, 423, 24}, QString(), bold12, kBlack},
            {"Button1", "QPushButton", {272, 368, 129, 25}, "Вернуться на главную", {}, {}},
        };
        addControlRows(rows);
    }
    void layout() {
        QFETCH(ControlRow, row);
        FakeHost host;
        TForm3 form(host);
        checkControl(&form, row);
        if (QTest::currentTestFailed())
            return;
        // The lookup gives null for the Button1 row, which skips the checks meant for labels.
        if (const auto* label = form.findChild<QLabel*>(row.name)) {
            // Plain text keeps the label from guessing the format, so characters that look like
            // markup are shown as they are.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY2(!label->text().isEmpty(), row.name);
            // An empty result means that the text fits its label. Otherwise the result describes
            // the overflow and becomes the failure message.
            const QByteArray overflow = labelOverflow(*label);
            QVERIFY2(overflow.isEmpty(), overflow.constData());
        }
    }

    // Our own wording names no real person: every address is in a domain reserved for examples,
    // and every line can be written in the program's single-byte code page.
    void personalLines() {
        FakeHost host;
        TForm3 form(host);
        // Anchored at both ends, so the whole line must be one address with nothing before or
        // after it.
        const QRegularExpression exampleAddress(
            QStringLiteral("^[a-z0-9._]+@example\\.(org|net|com)$"));
        for (const QString& name : kEmailLines) {
            const QString text = form.findChild<QLabel*>(name)->text();
            QVERIFY2(exampleAddress.match(text).hasMatch(), qPrintable(name + ": " + text));
        }
        QVERIFY(form.findChild<QLabel*>("StaticText2")->text().contains(QStringLiteral("Kvilon")));
        QVERIFY(form.findChild<QLabel*>("Label1")->text().startsWith(QStringLiteral("Страна")));
        for (const QString& name : kPersonalLines) {
            const QString text = form.findChild<QLabel*>(name)->text();
            // A character outside Windows-1251 would not survive the trip there and back, so
            // equality shows that the code page has them all. The local variable does not hide the
            // namespace of the same name, since a name before :: is not looked up among variables.
            QCOMPARE(text::cp1251::decode(text::cp1251::encode(text)), text);
        }
    }

    // Read from top to bottom: heading, greeting, two lines, home, country, invitation, the
    // e-mail line from left to right, the last line and the button.
    void readingOrder() {
        FakeHost host;
        TForm3 form(host);
        QList<QWidget*> controls;
        for (QLabel* label : staticTexts(form))
            controls << label;
        controls << form.findChild<QWidget*>("Button1");
        // Sorts by y and, where y is equal, by x. The four parts of the e-mail line all have y
        // 296, so their x values 128, 184, 328 and 376 put StaticText8 before StaticText7.
        std::sort(controls.begin(), controls.end(), [](const QWidget* a, const QWidget* b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        QStringList names;
        for (const QWidget* control : controls)
            names << control->objectName();
        // All labels are in the list, so one that is added to the form without a place here fails
        // the comparison too.
        QCOMPARE(names,
                 (QStringList{"StaticText1", "StaticText2", "StaticText3", "StaticText4",
                              "StaticText11", "Label1", "StaticText5", "StaticText6", "StaticText8",
                              "StaticText7", "StaticText9", "StaticText10", "Button1"}));
        // The e-mail line's parts sit side by side without touching.
        const QStringList line{"StaticText6", "StaticText8", "StaticText7", "StaticText9"};
        for (qsizetype i = 1; i < line.size(); ++i) {
            const auto* left = form.findChild<QLabel*>(line[i - 1]);
            const auto* right = form.findChild<QLabel*>(line[i]);
            // The drawn text is measured, not the label's box, because the boxes may overlap:
            // StaticText6 ends at 128 + 59 = 187 while StaticText8 starts at 184.
            QVERIFY2(left->x() + left->fontMetrics().horizontalAdvance(left->text()) < right->x(),
                     qPrintable(line[i]));
        }
    }

    void frame() {
        FakeHost host;
        TForm3 form(host);
        // Constructing the form must not show it; that is left to the caller.
        QVERIFY(!form.isVisible());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        checkFrame(form);
        if (QTest::currentTestFailed())
            return;
        const QColor buttonFace = QApplication::palette().color(QPalette::Button);
        QCOMPARE(form.palette().color(QPalette::Window), buttonFace);
        // The palette says which colour is meant, the picture what is painted. Two opposite
        // corners are sampled, a little inside the edge, so a content area that covered the form
        // in another colour would be caught.
        const QImage image = form.grab().toImage();
        QCOMPARE(image.pixelColor(2, 2), buttonFace);
        QCOMPARE(image.pixelColor(form.width() - 3, form.height() - 3), buttonFace);

        auto* scrollArea = form.findChild<QScrollArea*>("scrollArea");
        QVERIFY(!scrollArea->horizontalScrollBar()->isVisible());
        QVERIFY(!scrollArea->verticalScrollBar()->isVisible());
        // Too small both ways: StaticText4 is 692 pixels wide and the button ends at y 368 + 25 =
        // 393.
        form.resize(300, 200);
        QTRY_VERIFY(scrollArea->horizontalScrollBar()->isVisible());
        QVERIFY(scrollArea->verticalScrollBar()->isVisible());
    }

    void onlyTheButtonTakesTheFocus() {
        FakeHost host;
        TForm3 form(host);
        QCOMPARE(tabStops(&form), QStringList{"Button1"});
        form.show();
        form.activateWindow();
        QApplication::setActiveWindow(&form);
        // There is no focus widget until the window is active, so the focus checks have to wait
        // for this.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* button = form.findChild<QWidget*>("Button1");
        QCOMPARE(QApplication::focusWidget(), button);
        for (QLabel* label : staticTexts(form)) {
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
            QTest::mouseClick(label, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), button);
        }
        // With a single tab stop the focus goes round and returns to the button. The empty lists
        // below also show that neither Tab nor the clicks on the labels pressed it.
        QTest::keyClick(button, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        QVERIFY(host.closed.isEmpty());
        QVERIFY(host.shown.isEmpty());
    }

    // They look like links, but neither the pointer nor a click does anything.
    void emailLinesAreInert() {
        FakeHost host;
        TForm3 form(host);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (const QString& name : kEmailLines) {
            auto* line = form.findChild<QLabel*>(name);
            // The first check shows that the label sets no cursor of its own, the second that it
            // does not inherit a different one from its parents.
            QVERIFY2(!line->testAttribute(Qt::WA_SetCursor), qPrintable(name));
            QCOMPARE(line->cursor().shape(), Qt::ArrowCursor);
            QCOMPARE(line->textInteractionFlags(), Qt::NoTextInteraction);
            QVERIFY(!line->openExternalLinks());
            QTest::mouseClick(line, Qt::LeftButton);
            // A double click selects a word wherever text can be selected, so it is the stricter
            // test of the two.
            QTest::mouseDClick(line, Qt::LeftButton);
            QVERIFY(!line->hasSelectedText());
        }
        QVERIFY(form.isVisible());
        QVERIFY(host.closed.isEmpty());
        QVERIFY(host.shown.isEmpty());
        QVERIFY(host.errors.isEmpty());
    }

    // Closed first, then the login window shown, so that the login window ends up in front.
    void buttonGoesBackToTheLoginWindow_data() {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("mouse") << false;
        QTest::newRow("space bar") << true;
    }
    void buttonGoesBackToTheLoginWindow() {
        QFETCH(bool, byKeyboard);
        // FakeHost keeps closed and shown windows in separate lists, which cannot tell which call
        // came first. This host writes all calls into one list and notes whether the form was
        // visible when the next window was asked for.
        struct OrderHost final : WindowHost {
            QStringList calls;
            // Set after construction, because the form needs the host first. showForm() uses it
            // unchecked, so it must be set before the button is pressed.
            TForm3* form = nullptr;
            void showForm(FormId id) override {
                calls << QStringLiteral("show %1, author %2")
                             .arg(int(id))
                             .arg(form->isVisible() ? "visible" : "hidden");
            }
            void closeForm(QWidget* window) override {
                calls << (window == form ? QStringLiteral("close author") : QStringLiteral("?"));
                // The form leaves its hiding to the host, so the host has to do it here, or the
                // next entry would say "visible".
                window->hide();
            }
            void endProgram() override { calls << QStringLiteral("end"); }
            void simpleMessage(const QString&) override { calls << QStringLiteral("message"); }
            // Runs the command at once, so all calls are recorded by the time the key or mouse
            // event returns.
            void runCommand(const std::function<void()>& command) override { command(); }
        } host;
        TForm3 form(host);
        host.form = &form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* button = form.findChild<QPushButton*>("Button1");
        if (byKeyboard) {
            // Space presses a button on its release, and keyClick sends both the press and the
            // release.
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // The exact list also rules out a second close, a message or an end request.
        QCOMPARE(host.calls,
                 (QStringList{"close author",
                              QStringLiteral("show %1, author hidden").arg(int(FormId::Login))}));
        QVERIFY(!form.isVisible());
    }

    // The frame's close box only hides the window: the login window is not shown, and the window
    // comes back unchanged.
    void closeBoxOnlyHides() {
        FakeHost host;
        TForm3 form(host);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Moved to a chosen place, so that a position reset on showing would be seen.
        form.move(100, 120);
        QStringList textsBefore;
        for (const QLabel* label : staticTexts(form))
            textsBefore << label->text();
        // close() returns true when the window accepts it. The form is a local variable and is
        // shown again below, so closing must hide it and not delete it. The host's empty lists
        // show that this path bypasses closeForm().
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
        QVERIFY(host.shown.isEmpty());
        QVERIFY(host.closed.isEmpty());
        form.show();
        QCOMPARE(form.pos(), QPoint(100, 120));
        QStringList textsAfter;
        for (const QLabel* label : staticTexts(form))
            textsAfter << label->text();
        QCOMPARE(textsAfter, textsBefore);
    }
};

QTEST_MAIN(TestUnit3)
#include "tst_unit3.moc"
