// Every text of the five windows, both boxes and the set-up window reads on what is behind it,
// measured from the rendered pixels: on the platform's own palette, on dark palettes applied the
// way a desktop theme applies them, and in high contrast. A text reads when its ink reaches 4.5:1
// against its background; the laid-out pure red and blue texts 3:1.
// With KVILON_DESKTOP_THEME set (desktop-themes.sh runs this under real platform themes), the
// platform's palette is measured alone, and with "dark" it must be a dark one.
#include "AccountSetupDialog.h"
#include "Contrast.h"
#include "MessageBoxes.h"
#include "OffscreenActivation.h"
#include "PasswordKeyring.h"
#include "RecordingBoxes.h"
#include "Shell.h"
#include "WindowLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

namespace {

// Texts laid out in pure red or pure blue, which need 3:1 only.
const std::map<QString, QStringList> kLaidOutRedAndBlue = {
    {QStringLiteral("Form1"), {QStringLiteral("StaticText2")}},
    {QStringLiteral("Form3"),
     {QStringLiteral("StaticText1"), QStringLiteral("StaticText5"), QStringLiteral("StaticText8"),
      QStringLiteral("StaticText9")}},
    {QStringLiteral("Form5"), {QStringLiteral("Label1")}},
};
// The login window's caption under its banner picture, never seen.
const QString kCoveredCaption = QStringLiteral("Label1");

QPalette darkPalette(QColor window, QColor text, QColor base, QColor link) {
    QPalette palette(window, window);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        palette.setColor(role, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Link, link);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, text.darker(170));
    palette.setColor(QPalette::Disabled, QPalette::Text, text.darker(170));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, text.darker(170));
    return palette;
}

// High contrast as Windows gives it: one colour for every text, one for every face, and the
// button highlight on the side of the text.
QPalette highContrast(QColor text, QColor face) {
    QPalette palette(text, face, text, text, text, text, text, face, face);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0, 255, 255));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
}

// A colour scheme of qt6ct: one line of colours a group, in the order of QPalette's roles.
QPalette qt6ctScheme(const QString& path) {
    QSettings scheme(path, QSettings::IniFormat);
    QPalette palette;
    const std::pair<const char*, QPalette::ColorGroup> groups[] = {
        {"ColorScheme/active_colors", QPalette::Active},
        {"ColorScheme/inactive_colors", QPalette::Inactive},
        {"ColorScheme/disabled_colors", QPalette::Disabled}};
    for (const auto& [key, group] : groups) {
        const QStringList colours = scheme.value(QLatin1String(key)).toStringList();
        for (int role = 0; role < colours.size() && role < QPalette::NColorRoles; ++role)
            palette.setColor(group, QPalette::ColorRole(role), QColor(colours[role].trimmed()));
    }
    return palette;
}

const char* const kQt6ctSchemes = "/usr/share/qt6ct/colors";

// The most frequent colour of a part of a picture: the background behind a text.
QColor dominantColour(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    return QColor::fromRgb(best);
}

struct Ink {
    QColor background;
    QColor ink; // the pixel that stands out most from the background
    double contrast = 0;
};

Ink measureInk(const QImage& part) {
    Ink measured;
    measured.background = dominantColour(part);
    measured.ink = measured.background;
    measured.contrast = 1;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            const QColor pixel = QColor::fromRgb(part.pixel(x, y));
            const double contrast = contrastRatio(pixel, measured.background);
            if (contrast > measured.contrast) {
                measured.contrast = contrast;
                measured.ink = pixel;
            }
        }
    return measured;
}

bool hasPixel(const QImage& part, const QColor& colour) {
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            if (QColor::fromRgb(part.pixel(x, y)) == colour)
                return true;
    return false;
}

// Where a control draws its text, in its own coordinates; empty for a control without text.
QRect textArea(QWidget* control) {
    const QRect whole = control->rect();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text().isEmpty() ? QRect() : label->contentsRect();
    if (qobject_cast<QPushButton*>(control))
        return whole.adjusted(5, 5, -5, -5); // inside the bevel
    if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
        const bool radio = qobject_cast<QRadioButton*>(control);
        QStyle* style = control->style();
        const int indicator = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth
                                                       : QStyle::PM_IndicatorWidth,
                                                 nullptr, control);
        const int spacing = style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                     : QStyle::PM_CheckBoxLabelSpacing,
                                               nullptr, control);
        return whole.adjusted(indicator + spacing, 0, 0, 0);
    }
    if (qobject_cast<QLineEdit*>(control))
        return whole.adjusted(3, 3, -3, -3); // inside the sunken border
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
        return edit->viewport()->geometry().adjusted(1, 1, -1, -1);
    return QRect();
}

// Empty fields get a text, as the user would type one, so that their text can be seen; selected
// texts are measured on their own (measureSelection).
void fillEmptyFields(QWidget* window) {
    for (auto* field : window->findChildren<QLineEdit*>()) {
        if (field->text().isEmpty() && !field->isReadOnly())
            field->setText(QStringLiteral("Проба 123"));
        field->deselect();
    }
    for (auto* memo : window->findChildren<QPlainTextEdit*>())
        if (memo->toPlainText().isEmpty())
            memo->setPlainText(QStringLiteral("Проба 123"));
    QCoreApplication::processEvents();
}

// Every text-bearing control of a shown window, its ink measured on the window's rendering;
// what falls short is added to `failures`.
void measureWindow(QWidget* window, const QString& where, QStringList* failures,
                   int* measuredCount) {
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString windowName = window->objectName();
    const auto check = [&](const QString& name, QRect area, double minimum) {
        const QImage part = image.copy(area);
        if (part.isNull() || area.isEmpty())
            return;
        ++*measuredCount;
        const Ink measured = measureInk(part);
        if (measured.contrast < minimum)
            failures->append(QStringLiteral("%1 %2/%3: %4 < %5 (%6 on %7)")
                                 .arg(where, windowName, name)
                                 .arg(measured.contrast, 0, 'f', 2)
                                 .arg(minimum)
                                 .arg(measured.ink.name(), measured.background.name()));
    };
    const auto found = kLaidOutRedAndBlue.find(windowName);
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window) || !control->isEnabled())
            continue;
        const QString name = control->objectName();
        if (windowName == QLatin1String("Form1") && name == kCoveredCaption)
            continue;
        if (auto* bar = qobject_cast<QMenuBar*>(control)) {
            for (QAction* item : bar->actions())
                check(item->text(),
                      bar->actionGeometry(item).translated(bar->mapTo(window, QPoint())),
                      kReadableContrast);
            continue;
        }
        const QRect area = textArea(control);
        if (area.isEmpty())
            continue;
        const bool redOrBlue = found != kLaidOutRedAndBlue.end() && found->second.contains(name);
        check(name.isEmpty() ? QString::fromLatin1(control->metaObject()->className()) : name,
              area.translated(control->mapTo(window, QPoint())),
              redOrBlue ? kLaidOutColourContrast : kReadableContrast);
    }
}

// The text of a field, selected whole: its ink on the selection's colour.
void measureSelection(QLineEdit* field, const QString& where, QStringList* failures) {
    field->setFocus();
    field->selectAll();
    QCoreApplication::processEvents();
    const int width = field->fontMetrics().horizontalAdvance(field->displayText());
    const QImage image = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const Ink measured = measureInk(
        image.copy(QRect(3, 3, std::min(width, field->width() - 6), field->height() - 6)));
    if (measured.contrast < kReadableContrast)
        failures->append(QStringLiteral("%1 selected text of %2: %3 < 4.5 (%4 on %5)")
                             .arg(where, field->objectName())
                             .arg(measured.contrast, 0, 'f', 2)
                             .arg(measured.ink.name(), measured.background.name()));
    field->deselect();
}

void showAndSettle(QWidget* window) {
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
}

class NoKeyring final : public settings::PasswordKeyring {
public:
    std::optional<QString> readDigest(const QString&) override { return std::nullopt; }
    void storeDigest(const QString&, const QString&) override {}
    bool forgetDigest(const QString&) override { return false; }
};

settings::SettingsInput setupInput(const QString& path) {
    settings::SettingsInput input;
    input.filePath = path;
    input.environment = [](const char*) -> std::optional<QString> { return std::nullopt; };
    return input;
}

// The set-up window in two states that show its red texts: a settings file it cannot read (the
// report), and a file holding an address start-up refuses (the problem beside the field).
void measureSetupWindows(const QString& where, QStringList* failures, int* measuredCount) {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString wrongFile = folder.filePath(QStringLiteral("wrong.conf"));
    QFile file(wrongFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("service_url = ftp://example.org/\n");
    file.close();
    for (const QString& path : {folder.path(), wrongFile}) {
        NoKeyring reader, writer;
        AccountSetupDialog window(setupInput(path), reader, writer);
        window.setObjectName(QStringLiteral("setup"));
        showAndSettle(&window);
        fillEmptyFields(&window);
        measureWindow(&window, where, failures, measuredCount);
    }
}

// Both boxes, measured while they are shown.
void measureBoxes(const QString& where, QStringList* failures, int* measuredCount) {
    QtMessageBoxes boxes;
    const auto measureShownBox = [&](const QString& name) {
        QTimer::singleShot(0, [&, name] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) {
                failures->append(where + QStringLiteral(": no ") + name);
                return;
            }
            box->setObjectName(name);
            QCoreApplication::processEvents();
            measureWindow(box, where, failures, measuredCount);
            box->close();
        });
        // A wrong test must not hang on a box nobody closes.
        QTimer::singleShot(5000, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
    };
    measureShownBox(QStringLiteral("simple box"));
    boxes.simple(QStringLiteral("Kvilon агент (1.0)"),
                 QStringLiteral("Соединение с интернетом отсутствует"));
    measureShownBox(QStringLiteral("error box"));
    boxes.error(QStringLiteral("Kvilon агент (1.0)"), QStringLiteral("Сервер не ответил."));
}

// The centre of a radio button's round indicator.
QColor indicatorCentre(QRadioButton* button) {
    const int size =
        button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button);
    const QImage image = button->grab().toImage();
    return image.pixelColor(size / 2, button->height() / 2);
}

} // namespace

using PaletteMaker = std::function<QPalette()>;
Q_DECLARE_METATYPE(PaletteMaker)
Q_DECLARE_METATYPE(FormId)

class TestReadableColours : public QObject {
    Q_OBJECT

    QPalette platformPalette_;

    void paletteRows() {
        QTest::addColumn<PaletteMaker>("makePalette");
        const QPalette platform = platformPalette_;
        QTest::newRow("platform") << PaletteMaker([platform] { return platform; });
        if (qEnvironmentVariableIsSet("KVILON_DESKTOP_THEME"))
            return; // the real theme alone
        QTest::newRow("dark grey, as Adwaita-dark") << PaletteMaker([] {
            return darkPalette(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec),
                               QColor(0x2d, 0x2d, 0x2d), QColor(0x35, 0x84, 0xe4));
        });
        QTest::newRow("near black, blue links") << PaletteMaker([] {
            return darkPalette(QColor(0x1e, 0x1e, 0x1e), QColor(0xd4, 0xd4, 0xd4),
                               QColor(0x12, 0x12, 0x12), QColor(0x1a, 0x1a, 0xff));
        });
        QTest::newRow("high contrast, white on black")
            << PaletteMaker([] { return highContrast(Qt::white, Qt::black); });
        QTest::newRow("high contrast, black on white")
            << PaletteMaker([] { return highContrast(Qt::black, Qt::white); });
        QTest::newRow("high contrast, yellow on black")
            << PaletteMaker([] { return highContrast(Qt::yellow, Qt::black); });
        const QDir schemes(QString::fromLatin1(kQt6ctSchemes));
        for (const QString& scheme : schemes.entryList({QStringLiteral("*.conf")}, QDir::Files)) {
            const QString path = schemes.filePath(scheme);
            QTest::newRow(qPrintable(QStringLiteral("qt6ct ") + scheme))
                << PaletteMaker([path] { return qt6ctScheme(path); });
        }
    }

private slots:
    void initTestCase() {
        platformPalette_ = QGuiApplication::palette();
        applyWindowLook(*qApp);
        const QByteArray theme = qgetenv("KVILON_DESKTOP_THEME");
        if (theme.isEmpty())
            return;
        // The theme must be in effect, or the run measures Qt's default colours again.
        const QColor window = platformPalette_.color(QPalette::Window);
        const QColor text = platformPalette_.color(QPalette::WindowText);
        if (theme == "dark")
            QVERIFY2(relativeLuminance(window) < 0.2 && relativeLuminance(text) > 0.5,
                     qPrintable(QStringLiteral("not a dark palette: %1 on %2")
                                    .arg(text.name(), window.name())));
    }

    void cleanup() { QApplication::setPalette(platformPalette_); }

    void everyTextReads_data() { paletteRows(); }
    void everyTextReads() {
        QFETCH(PaletteMaker, makePalette);
        QApplication::setPalette(makePalette());
        const QString where = QString::fromLatin1(QTest::currentDataTag());
        QStringList failures;
        int measured = 0;
        {
            RecordingBoxes boxes;
            Shell shell(Settings{}, boxes, activateWithoutWindowManager);
            for (const FormId id : {FormId::Login, FormId::Account, FormId::Author,
                                    FormId::Settings, FormId::Addons}) {
                QWidget* window = shell.form(id);
                showAndSettle(window);
                fillEmptyFields(window);
                measureWindow(window, where, &failures, &measured);
                if (id == FormId::Addons)
                    measureSelection(window->findChild<QLineEdit*>(QStringLiteral("Edit1")), where,
                                     &failures);
                window->hide();
            }
        }
        measureSetupWindows(where, &failures, &measured);
        measureBoxes(where, &failures, &measured);
        // Five windows' 50 texts or so, the set-up window's and the boxes'.
        QVERIFY2(measured >= 60, qPrintable(QString::number(measured)));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // Windows already open when the desktop's palette changes are coloured again, and a change
    // back brings the laid-out colours back.
    void followsAPaletteChangeWhileOpen() {
        const QPalette light = lightFace();
        QApplication::setPalette(light);
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        QWidget* author = shell.form(FormId::Author);
        QWidget* account = shell.form(FormId::Account);
        fillEmptyFields(author);
        fillEmptyFields(account);
        showAndSettle(author);
        showAndSettle(account);
        auto* greeting = author->findChild<QLabel*>(QStringLiteral("StaticText2"));
        QCOMPARE(greeting->palette().color(QPalette::WindowText), QColor(Qt::black));

        const QPalette dark = darkPalette(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec),
                                          QColor(0x2d, 0x2d, 0x2d), QColor(0x35, 0x84, 0xe4));
        QApplication::setPalette(dark);
        QCoreApplication::processEvents();
        QStringList failures;
        int measured = 0;
        measureWindow(author, QStringLiteral("dark, switched"), &failures, &measured);
        measureWindow(account, QStringLiteral("dark, switched"), &failures, &measured);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QCOMPARE(account->palette().color(QPalette::Window), dark.color(QPalette::Light));
        QCOMPARE(author->palette().color(QPalette::Window), dark.color(QPalette::Button));

        QApplication::setPalette(light);
        QCoreApplication::processEvents();
        QCOMPARE(greeting->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(account->palette().color(QPalette::Window), light.color(QPalette::Light));
    }

    // On the light desktop every laid-out colour is kept as laid out, and painted.
    void laidOutColoursKeptOnLightDesktop_data() {
        QTest::addColumn<FormId>("form");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QColor>("colour");
        const QColor red(255, 0, 0), blue(0, 0, 255), black(0, 0, 0);
        QTest::newRow("login link") << FormId::Login << "StaticText2" << blue;
        QTest::newRow("author heading") << FormId::Author << "StaticText1" << red;
        QTest::newRow("author greeting") << FormId::Author << "StaticText2" << black;
        QTest::newRow("author invitation") << FormId::Author << "StaticText5" << red;
        QTest::newRow("author first e-mail") << FormId::Author << "StaticText8" << blue;
        QTest::newRow("author second e-mail") << FormId::Author << "StaticText9" << blue;
        QTest::newRow("author home line") << FormId::Author << "StaticText11" << black;
        QTest::newRow("add-ons heading") << FormId::Addons << "Label1" << red;
    }
    void laidOutColoursKeptOnLightDesktop() {
        QFETCH(FormId, form);
        QFETCH(QString, control);
        QFETCH(QColor, colour);
        if (relativeLuminance(platformPalette_.color(QPalette::Window)) < 0.5)
            QSKIP("the platform's palette is not a light one");
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        QWidget* window = shell.form(form);
        showAndSettle(window);
        auto* label = window->findChild<QLabel*>(control);
        QVERIFY(label);
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
        const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(hasPixel(image, colour), qPrintable(colour.name()));
    }

    // The settings window is laid out on cream: where the desktop's texts read on cream it keeps
    // the desktop's colours, elsewhere it takes the light face whole; its unselected radio buttons
    // never look selected, and the check box stays on the button highlight.
    void settingsWindowOnCream_data() { paletteRows(); }
    void settingsWindowOnCream() {
        QFETCH(PaletteMaker, makePalette);
        const QPalette desktop = makePalette();
        QApplication::setPalette(desktop);
        const QColor cream(255, 251, 240);
        RecordingBoxes boxes;
        Shell shell(Settings{}, boxes, activateWithoutWindowManager);
        QWidget* window = shell.form(FormId::Settings);
        showAndSettle(window);
        QCOMPARE(window->palette().color(QPalette::Window), cream);
        const bool desktopReads =
            contrastRatio(desktop.color(QPalette::WindowText), cream) >= kReadableContrast &&
            contrastRatio(desktop.color(QPalette::Text), cream) >= kReadableContrast;
        const QPalette expected = desktopReads ? desktop : lightFace();
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
              QPalette::ButtonText, QPalette::Light})
            QCOMPARE(window->palette().color(role), expected.color(role));

        auto* on = window->findChild<QRadioButton*>(QStringLiteral("RadioButton1"));
        auto* off = window->findChild<QRadioButton*>(QStringLiteral("RadioButton2"));
        QVERIFY(!on->isChecked() && !off->isChecked());
        const QColor empty = indicatorCentre(on);
        off->setChecked(true);
        QCoreApplication::processEvents();
        const QColor selected = indicatorCentre(off);
        // Selected and not must tell apart, and the selected one must stand out more from the
        // cream than the empty one: a dark empty circle on cream reads as selected.
        QVERIFY2(contrastRatio(empty, selected) >= 3,
                 qPrintable(empty.name() + QLatin1Char(' ') + selected.name()));
        QVERIFY2(contrastRatio(selected, cream) > contrastRatio(empty, cream),
                 qPrintable(empty.name() + QLatin1Char(' ') + selected.name()));

        auto* autoStart = window->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
        const QImage checkBox = autoStart->grab().toImage();
        QCOMPARE(checkBox.pixelColor(autoStart->width() - 2, 1), expected.color(QPalette::Light));
    }
};

QTEST_MAIN(TestReadableColours)
#include "tst_readablecolours.moc"
