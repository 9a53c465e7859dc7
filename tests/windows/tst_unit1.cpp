// The login window: its layout table, menu, and where each command leads.
#include "BrowserRecorder.h"
#include "FakeHost.h"
#include "LayoutCheck.h"
#include "Unit1.h"
#include "WindowFrames.h"
#include "WindowLook.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace {
// Builds a login form on a fake host for each check and compares what the form exposes with fixed
// expectations: geometry, captions, menu entries, tab order and the requests the host recorded. A
// slot ending in _data fills a table, and the slot of the same name then runs once per row with a
// new form. Controls are looked up by object name, so the strings in the tables must match the
// names the form gives its children.
const QColor kBlue(0, 0, 255);
} // namespace

class TestUnit1 : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before the other slots and skips them if it fails, so no form is measured
    // without the look in place.
    void initTestCase() { QVERIFY(applyWindowLook(*qApp)); }

    void layout_data() {
        // One control a line.
        // clang-format off
        const ControlRow rows[] = {
            {"Label1", "QLabel", {84, 92, 31, 13}, "Логин", {}, {}},
            {"fon", "QLabel", {0, 0, 657, 161}, "", {}, {}},
            {"Edit1", "QLineEdit", {472, 33, 121, 21}, "", {}, {}},
            {"BitBtn1", "QPushButton", {536, 120, 75, 25}, "Вход", {}, {}},
            {"StaticText2", "QLabel", {8, 136, 176, 20}, "Регистрация на kvilon", {13, true, true}, kBlue},
            {"Edit2", "QLineEdit", {472, 80, 121, 21}, "Edit2", {11, true, false}, {}},
            {"Button1", "QPushButton", {216, 0, 75, 25}, "Button1", {}, {}},
        };
        // clang-format on
        addControlRows(rows);
    }
    void layout() {
        QFETCH(ControlRow, row);
        // Host and settings are declared before the form, so they are destroyed after it.
        FakeHost host;
        Settings settings;
        TForm1 form(host, settings);
        checkControl(&form, row);
    }

    void frame() {
        FakeHost host;
        Settings settings;
        TForm1 form(host, settings);
        form.show();
        checkFrame(form);
        // A failed check inside a helper returns only from that helper, so the caller has to ask
        // and stop here itself.
        if (QTest::currentTestFailed())
            return;
        const auto* password = form.findChild<QLineEdit*>("Edit2");
        // The layout table gives this field the text "Edit2"; its five characters must show as
        // five asterisks.
        QCOMPARE(password->displayText(), QStringLiteral("*****"));
        const auto* banner = form.findChild<QLabel*>("fon");
        // This is the size of the picture, not of the label, which the layout table makes 657 by
        // 161.
        QCOMPARE(banner->pixmap().size(), QSize(1515, 160));
    }

    // Widths in the layout are those of the texts in "MS Sans Serif" 8 pt; a stand-in font that
    // measures differently would misplace every caption.
    void windowFontMeasuresAsLaidOut() {
        FakeHost host;
        Settings settings;
        TForm1 form(host, settings);
        const QFontMetrics metrics(form.findChild<QLabel*>("Label1")->font());
        // The same 31 by 13 pixels that the layout table gives Label1 for this caption.
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("Логин")), 31);
        // A longer text adds up small differences per letter that five letters could hide.
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("Количество оплачиваемых писем")), 171);
        QCOMPARE(metrics.height(), 13);
    }

    void tabOrder() {
        FakeHost host;
        Settings settings;
        TForm1 form(host, settings);
        QCOMPARE(tabStops(&form), (QStringList{"Edit1", "BitBtn1", "Edit2", "Button1"}));
    }

    void menu_data() {
        QTest::addColumn<QString>("digestPage");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("names"); // the separators are named actions too
        QTest::newRow("no digest page")
            << QString() << QStringList{"Настройка", "-", "Автор", "-", "Выход"}
            << QStringList{"N2", "N5", "N6", "N3", "N4"};
        // With an address set, N7 appears between N6 and the second separator: five entries become
        // six, the rest in the same order.
        QTest::newRow("digest page")
            << "http://127.0.0.1:1/"
            << QStringList{"Настройка", "-", "Автор", "Дополнения", "-", "Выход"}
            << QStringList{"N2", "N5", "N6", "N7", "N3", "N4"};
    }
    void menu() {
        QFETCH(QString, digestPage);
        QFETCH(QStringList, items);
        QFETCH(QStringList, names);
        FakeHost host;
        Settings settings;
        settings.digestPageAddress = digestPage;
        TForm1 form(host, settings);
        const auto* bar = form.findChild<QMenuBar*>("MainMenu1");
        // The count is checked first because front() needs a non-empty list.
        QCOMPARE(bar->actions().size(), 1);
        QCOMPARE(bar->actions().front()->text(), QStringLiteral("Программа"));
        QStringList seen;
        QStringList seenNames;
        for (const QAction* item : bar->actions().front()->menu()->actions()) {
            seen << (item->isSeparator() ? QStringLiteral("-") : item->text());
            seenNames << item->objectName();
            QVERIFY(item->shortcut().isEmpty());
        }
        QCOMPARE(seen, items);
        QCOMPARE(seenNames, names);
    }

    void commands_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("shownForm"); // -1: none
        QTest::addColumn<int>("endRequests");
        QTest::newRow("Button1 shows the account window") << "Button1" << int(FormId::Account) << 0;
        QTest::newRow("Настройка shows settings") << "N2" << int(FormId::Settings) << 0;
        QTest::newRow("Автор shows the author window") << "N6" << int(FormId::Author) << 0;
        QTest::newRow("Выход ends the program") << "N4" << -1 << 1;
        QTest::newRow("Дополнения shows add-ons") << "N7" << int(FormId::Addons) << 0;
    }
    void commands() {
        QFETCH(QString, control);
        QFETCH(int, shownForm);
        QFETCH(int, endRequests);
        FakeHost host;
        Settings settings;
        // N7 exists only with an address set; without it the lookup for that row would give null
        // and trigger() would be called on it.
        settings.digestPageAddress = QStringLiteral("http://127.0.0.1:1/");
        TForm1 form(host, settings);
        // Menu entries are actions, not buttons, so the N names find nothing here and go to
        // trigger().
        if (auto* button = form.findChild<QAbstractButton*>(control))
            button->click();
        else
            form.findChild<QAction*>(control)->trigger();
        // Guards front() below. For N4, shownForm is -1: no window may be shown, and one end
        // request is expected.
        QCOMPARE(host.shown.size(), shownForm < 0 ? 0 : 1);
        if (shownForm >= 0)
            QCOMPARE(int(host.shown.front()), shownForm);
        QCOMPARE(host.endRequests, endRequests);
        QVERIFY(host.errors.isEmpty());
    }

    void registrationLinkOpensTheBrowserOnEveryClick() {
        BrowserRecorder recorder;
        FakeHost host;
        Settings settings;
        settings.serviceBaseAddress = QStringLiteral("http://svc.test");
        TForm1 form(host, settings);
        form.show();
        auto* link = form.findChild<QLabel*>("StaticText2");
        QCOMPARE(link->focusPolicy(), Qt::NoFocus);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(link, Qt::LeftButton);
        QTest::mouseClick(link, Qt::LeftButton);
        // The configured base address comes first, then the fixed path; two clicks must record it
        // twice.
        const QUrl expected(QStringLiteral("http://svc.test/index.php?cf=reg-newr&ref=k3vo"));
        QCOMPARE(recorder.urls, (QList<QUrl>{expected, expected}));
        QVERIFY(host.errors.isEmpty());
    }
};

// Creates the QApplication before any slot runs, so qApp is valid in initTestCase.
QTEST_MAIN(TestUnit1)
#include "tst_unit1.moc"
