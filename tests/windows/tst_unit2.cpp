// The account window: its layout table and frame, where each command leads, and the agent feed
// against a scripted server on 127.0.0.1.
#include "FakeHost.h"
#include "LayoutCheck.h"
#include "Memo.h"
#include "Unit2.h"
#include "WindowLook.h"

#include <QApplication>
#include <QDesktopServices>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

Q_DECLARE_METATYPE(ControlRow)

using namespace Qt::Literals::StringLiterals;

// Receives the addresses that would have gone to the default browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

namespace {

// The account window alone, with a stand-in shell and a client of its own for IdHTTP2.
struct AccountWindow {
    explicit AccountWindow(Settings settings = {}) : settings(std::move(settings)) {}
    void show() {
        form.show();
        form.activateWindow();
        QApplication::setActiveWindow(&form);
    }
    Memo& memo() { return *form.findChild<Memo*>(u"Memo1"_s); }
    void click(const char* button) {
        form.findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
    }

    FakeHost host;
    Settings settings;
    TIdHTTP client;
    TForm2 form{host, settings, client};
};

} // namespace

class TestUnit2 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyWindowLook(*qApp)); }

    void layout_data() {
        QTest::addColumn<ControlRow>("row");
        const ControlRow rows[] = {
            {"fon", "QLabel", {-3, 0, 657, 161}, "", {}, {}},
            {"Label1", "QLabel", {24, 192, 171, 13}, "Количество оплачиваемых писем", {}, {}},
            {"Label2", "QLabel", {24, 216, 170, 13}, "Количество сайтов для серфинга", {}, {}},
            {"Label3", "QLabel", {24, 264, 118, 13}, "Количество рефералов", {}, {}},
            {"Label4", "QLabel", {24, 240, 193, 13}, "Количество сайтов для автосерфинга", {}, {}},
            {"Label5", "QLabel", {24, 312, 136, 13}, "Ставок на бирже кредитов", {}, {}},
            {"Label7", "QLabel", {24, 288, 200, 13}, "Новых сообщений по внутренней почте", {}, {}},
            {"Button1", "QPushButton", {536, 312, 75, 25}, "В аккаунт", {}, {}},
            {"Button2", "QPushButton", {392, 312, 75, 25}, "Настройки", {}, {}},
            {"Memo1", "QPlainTextEdit", {248, 168, 185, 89}, "", {}, {}},
            {"Button3", "QPushButton", {296, 272, 75, 25}, "XML", {}, {}},
            {"Button4", "QPushButton", {16, 336, 75, 25}, "Выход", {}, {}},
        };
        for (const ControlRow& row : rows)
            QTest::newRow(row.name) << row;
    }
    void layout() {
        QFETCH(ControlRow, row);
        AccountWindow window;
        checkControl(&window.form, row);
    }

    void frame() {
        AccountWindow window;
        window.show();
        QWidget& form = window.form;
        QCOMPARE(form.windowTitle(), u"Kvilon агент (1.0)"_s);
        QCOMPARE(form.pos(), QPoint(539, 348));
        QCOMPARE(form.size(), QSize(663, 418) - QSize(8, 27)); // client area of a sizeable frame
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(form.minimumSize() != form.maximumSize());
        QCOMPARE(form.palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Light)); // button highlight
        QVERIFY(form.autoFillBackground());

        const auto* banner = form.findChild<QLabel*>(u"fon"_s);
        QCOMPARE(banner->pixmap().size(), QSize(1515, 160));
        QVERIFY(!banner->hasScaledContents());
        QCOMPARE(banner->alignment(), Qt::AlignLeft | Qt::AlignTop);

        // Graphic controls first, then the memo and the buttons above them, in stored order.
        QStringList order;
        for (const QObject* child : form.findChild<QWidget*>(u"content"_s)->children())
            order << child->objectName();
        QCOMPARE(order, (QStringList{u"fon"_s, u"Label1"_s, u"Label2"_s, u"Label3"_s, u"Label4"_s,
                                     u"Label5"_s, u"Label7"_s, u"Button1"_s, u"Button2"_s,
                                     u"Memo1"_s, u"Button3"_s, u"Button4"_s}));

        Memo& memo = window.memo();
        QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(memo.tabChangesFocus());
        QVERIFY(!memo.isReadOnly());
        QCOMPARE(memo.frameShadow(), QFrame::Sunken);
    }

    void scrollBarsAppearWhenTheWindowIsSmallerThanItsControls() {
        AccountWindow window;
        window.show();
        auto* area = window.form.findChild<QScrollArea*>(u"scrollArea"_s);
        QTRY_VERIFY(!area->horizontalScrollBar()->isVisible() &&
                    !area->verticalScrollBar()->isVisible());
        window.form.resize(300, 200);
        QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
        QVERIFY(area->verticalScrollBar()->isVisible());
        QCOMPARE(window.memo().size(), QSize(185, 89));
    }

    void tabOrder() {
        AccountWindow window;
        QCOMPARE(tabStops(&window.form),
                 (QStringList{u"Button1"_s, u"Button2"_s, u"Memo1"_s, u"Button3"_s, u"Button4"_s}));
        window.show();
        QTRY_COMPARE(QApplication::focusWidget(),
                     window.form.findChild<QWidget*>(u"Button1"_s)); // the first tab stop
    }

    void commands_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("shownForm"); // -1: none
        QTest::addColumn<int>("endRequests");
        QTest::newRow("Настройки shows the settings window")
            << u"Button2"_s << int(FormId::Settings) << 0;
        QTest::newRow("Выход ends the program") << u"Button4"_s << -1 << 1;
    }
    void commands() {
        QFETCH(QString, button);
        QFETCH(int, shownForm);
        QFETCH(int, endRequests);
        AccountWindow window;
        window.click(button.toLatin1().constData());
        QCOMPARE(window.host.shown.size(), shownForm < 0 ? 0 : 1);
        if (shownForm >= 0)
            QCOMPARE(int(window.host.shown.front()), shownForm);
        QCOMPARE(window.host.endRequests, endRequests);
        QVERIFY(window.host.errors.isEmpty());
    }

    void accountButtonOpensTheHomePageOnEveryClick() {
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler(u"http"_s, &recorder, "open");
        Settings settings;
        settings.serviceBaseAddress = u"http://svc.test"_s;
        AccountWindow window(settings);
        window.click("Button1");
        window.click("Button1");
        QDesktopServices::unsetUrlHandler(u"http"_s);
        const QUrl home(u"http://svc.test/"_s);
        QCOMPARE(recorder.urls, (QList<QUrl>{home, home}));
        QVERIFY(window.host.errors.isEmpty());
        QVERIFY(window.host.shown.isEmpty());
    }

    void hidingAndShowingKeepsTheMemo() {
        AccountWindow window;
        window.show();
        window.memo().setFocus();
        QTest::keyClicks(&window.memo(), u"typed"_s);
        window.memo().addLine("reply");
        window.form.resize(500, 300);
        window.form.hide();
        window.show();
        QCOMPARE(window.memo().memoText(), u"typed\r\nreply"_s);
        QCOMPARE(window.form.size(), QSize(500, 300));
    }
};

QTEST_MAIN(TestUnit2)
#include "tst_unit2.moc"
