// Qt's own texts in Russian, as the agent loads them, and the program's boxes unchanged by it:
// their texts, their "OK", and a width that shows the whole title.
#include "Memo.h"
#include "MessageBoxes.h"
#include "RussianQtTexts.h"
#include "Shell.h"
#include "WindowLook.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// What a real box showed, copied out while it was up.
struct ShownBox {
    QString title;
    QString text;
    QStringList buttons;
    int width = 0;
};

// Shows a real box and answers it with Enter from a timer, as a user would; a second timer
// closes any box left open so that a wrong test cannot hang.
ShownBox showAndAnswer(const std::function<void()>& show) {
    ShownBox shown;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown.title = box->windowTitle();
        shown.text = box->text();
        for (const QAbstractButton* button : box->buttons())
            shown.buttons << button->text();
        shown.width = box->width();
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTimer::singleShot(5000, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    show();
    return shown;
}

} // namespace

class TestQtTexts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        applyWindowLook(*qApp);
        QVERIFY(loadRussianQtTexts(*qApp));
    }

    void memoContextMenuIsRussian() {
        Memo memo;
        memo.setPlainText(QStringLiteral("текст"));
        memo.selectAll();
        const std::unique_ptr<QMenu> menu(memo.createStandardContextMenu());
        QStringList items;
        for (const QAction* item : menu->actions())
            if (!item->isSeparator())
                items << item->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
        QCOMPARE(items, (QStringList{"Отменить действие", "Повторить действие", "Вырезать",
                                     "Копировать", "Вставить", "Удалить", "Выделить всё"}));
    }

    void boxesKeepTheirTexts_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("simple box") << false << "Соединение с интернетом отсутствует";
        QTest::newRow("error box") << true << "Socket Error # 10061\r\nConnection refused.";
        QTest::newRow("short text") << true << "a.";
    }
    void boxesKeepTheirTexts() {
        QFETCH(bool, error);
        QFETCH(QString, text);
        QtMessageBoxes boxes;
        const ShownBox shown = showAndAnswer([&] {
            if (error)
                boxes.error(kApplicationTitle, text);
            else
                boxes.simple(kApplicationTitle, text);
        });
        QCOMPARE(shown.title, kApplicationTitle);
        QCOMPARE(shown.text, text);
        QCOMPARE(shown.buttons, QStringList{"OK"});
        // As wide as the title needs in a window manager's caption, however short the text.
        QVERIFY2(shown.width >= minimumBoxWidth(kApplicationTitle),
                 qPrintable(QString::number(shown.width)));
    }

    // The least width grows with the title and leaves room for a caption's buttons.
    void boxWidthFollowsTheTitle() {
        QFont caption = QApplication::font();
        caption.setPointSizeF(std::max(caption.pointSizeF(), 10.0));
        caption.setBold(true);
        const int titleWidth = QFontMetrics(caption).horizontalAdvance(kApplicationTitle);
        QVERIFY(minimumBoxWidth(kApplicationTitle) >= titleWidth + 100);
        QVERIFY(minimumBoxWidth(kApplicationTitle + kApplicationTitle) >
                minimumBoxWidth(kApplicationTitle) + titleWidth / 2);
    }

    // The parser's errors are the program's words even with Qt's own translation installed
    // before them, and stop being used when they are gone, so that nothing dangles.
    void parserErrorsAreTheProgramsOwn_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << QStringLiteral("неизвестный параметр «bogus»");
        QTest::newRow("unknown options")
            << QStringList{"--bogus", "-x"} << QStringLiteral("неизвестные параметры: bogus, x");
        QTest::newRow("a value for a switch")
            << QStringList{"--help=1"} << QStringLiteral("параметр «--help» не принимает значения");
        QTest::newRow("no value for an option that needs one")
            << QStringList{"--login"} << QStringLiteral("нет значения после «--login»");
    }
    void parserErrorsAreTheProgramsOwn() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const auto parse = [&] {
            QCommandLineParser parser;
            parser.addOption(QCommandLineOption(QStringLiteral("help")));
            parser.addOption(
                QCommandLineOption(QStringLiteral("login"), QString(), QStringLiteral("ЛОГИН")));
            if (parser.parse(QStringList{"program"} + arguments))
                return QString();
            return parser.errorText();
        };
        {
            const RussianParserTexts texts;
            QCOMPARE(parse(), error);
        }
        QVERIFY(parse() != error);
    }

    void usageHeadingsAreRussian() {
        const RussianParserTexts texts;
        QCommandLineParser parser;
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addPositionalArgument(QStringLiteral("файл"), QStringLiteral("Файл."));
        const QString help = parser.helpText();
        for (const char* heading :
             {"Использование: ", "[параметры]", "\nПараметры:\n", "\nАргументы:\n",
              "Показать справку по параметрам.", "Показать версию."})
            QVERIFY2(help.contains(QString::fromUtf8(heading)), qPrintable(help));
        for (const char* english : {"Usage", "Options", "Arguments", "Displays"})
            QVERIFY2(!help.contains(QLatin1String(english)), qPrintable(help));
    }
};

QTEST_MAIN(TestQtTexts)
#include "tst_qttexts.moc"
