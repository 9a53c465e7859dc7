// The contrast ratio and the choice of a readable text colour, on known colour pairs.
#include "Contrast.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <iterator>

// Checks the contrast arithmetic and the colour choices built on it, using fixed colour values and
// no window. Qt Test runs a slot once for each row of the slot with the same name plus `_data`, so
// the names and types in QFETCH must match the columns, and a row's values must follow the column
// order. The ratio is checked against known numbers first, because the later tests use
// contrastRatio itself to judge the colours that readableTextColour and lightFace give. The rows
// pin exact choices, while the sweep and the palette test check only that the result reads.
class TestContrast : public QObject {
    Q_OBJECT

private slots:
    void ratio_data() {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<double>("expected");
        // The two ends of the scale: 21 is the highest ratio there is, and a colour on itself
        // gives 1.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black, either order")
            << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("a colour on itself")
            << QColor(0x35, 0x84, 0xe4) << QColor(0x35, 0x84, 0xe4) << 1.0;
        // The laid-out red and blue on the classic button face.
        QTest::newRow("red on the light face")
            << QColor(255, 0, 0) << QColor(240, 240, 240) << 3.51;
        QTest::newRow("blue on the light face")
            << QColor(0, 0, 255) << QColor(240, 240, 240) << 7.54;
        // Guards the edge of the 4.5 limit: rounding this ratio up would let an unreadable grey
        // pass.
        QTest::newRow("mid grey on white, just short of 4.5")
            << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("blue on Adwaita-dark grey")
            << QColor(0, 0, 255) << QColor(0x35, 0x35, 0x35) << 1.43;
    }
    void ratio() {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(double, expected);
        // The expected values are rounded to two decimals, hence the tolerance. It is still tight
        // enough that 4.48 cannot be met by 4.5.
        QVERIFY2(std::abs(contrastRatio(first, second) - expected) < 0.01,
                 qPrintable(QString::number(contrastRatio(first, second))));
    }

    void keptMinimum_data() {
        QTest::addColumn<QColor>("laidOut");
        QTest::addColumn<double>("minimum");
        QTest::newRow("pure red") << QColor(255, 0, 0) << kLaidOutColourContrast;
        QTest::newRow("pure blue") << QColor(0, 0, 255) << kLaidOutColourContrast;
        QTest::newRow("black") << QColor(0, 0, 0) << kReadableContrast;
        QTest::newRow("dark red") << QColor(0xc0, 0, 0) << kReadableContrast;
        // One step away from pure red already gets the stricter minimum, so the laid-out colours
        // are matched exactly, not by likeness.
        QTest::newRow("nearly pure red") << QColor(254, 0, 0) << kReadableContrast;
    }
    void keptMinimum() {
        QFETCH(QColor, laidOut);
        QFETCH(double, minimum);
        QCOMPARE(keptContrastFor(laidOut), minimum);
    }

    // What a text laid out in one colour, or in the face's, becomes on a background.
    void readableColour_data() {
        QTest::addColumn<QColor>("wanted");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<QColor>("plainText");
        QTest::addColumn<QColor>("expected"); // invalid: only what the checks below say
        const QColor darkGrey(0x35, 0x35, 0x35), lightGrey(0xee, 0xee, 0xec), face(240, 240, 240);
        QTest::newRow("red kept on the light face")
            << QColor(255, 0, 0) << face << 3.0 << QColor(Qt::black) << QColor(255, 0, 0);
        // A narrow pass: the ratio is about 3.07, so a slightly higher minimum or lighter grey
        // would change the outcome.
        QTest::newRow("red kept on dark grey, at 3:1")
            << QColor(255, 0, 0) << darkGrey << 3.0 << lightGrey << QColor(255, 0, 0);
        // Black reaches only about 1.7 on this grey, while the face's light grey reaches over 10.
        QTest::newRow("black takes the face's text colour")
            << QColor(Qt::black) << darkGrey << 4.5 << lightGrey << lightGrey;
        // White reaches about 2.9 on this grey and black about 7.2, so swapping black for the
        // face's text would make it worse.
        QTest::newRow("black on a grey the face's text fails on: black reads, kept")
            << QColor(Qt::black) << QColor(0x97, 0x97, 0x97) << 4.5 << QColor(Qt::white)
            << QColor(Qt::black);
        QTest::newRow("white on a grey the face's text fails on: black")
            << QColor(Qt::white) << QColor(0x97, 0x97, 0x97) << 4.5 << QColor(Qt::white)
            << QColor(Qt::black);
        // Blue is at about 1.4 here and at 2.4 on black in the next row, both under 3. The exact
        // shade is left open.
        QTest::newRow("blue lightened on dark grey")
            << QColor(0, 0, 255) << darkGrey << 3.0 << lightGrey << QColor();
        QTest::newRow("blue lightened on black")
            << QColor(0, 0, 255) << QColor(Qt::black) << 3.0 << QColor(Qt::white) << QColor();
        // Red on white is about 4.0: enough for a minimum of 3, too little for 4.5.
        QTest::newRow("red darkened on white where it needs 4.5")
            << QColor(255, 0, 0) << QColor(Qt::white) << 4.5 << QColor(Qt::black) << QColor();
        // Yellow reaches about 1.07 on white and the white face text exactly 1, so neither colour
        // passed in can be the answer.
        QTest::newRow("yellow on white, face text unreadable too")
            << QColor(255, 255, 0) << QColor(Qt::white) << 4.5 << QColor(Qt::white) << QColor();
    }
    void readableColour() {
        QFETCH(QColor, wanted);
        QFETCH(QColor, background);
        QFETCH(double, minimum);
        QFETCH(QColor, plainText);
        QFETCH(QColor, expected);
        const QColor chosen = readableTextColour(wanted, background, minimum, plainText);
        if (expected.isValid())
            QCOMPARE(chosen, expected);
        const double reached = contrastRatio(chosen, background);
        // A colour left as it was need only meet the row's own minimum; a replacement has to meet
        // the general one, even where the row asks for just 3.
        QVERIFY2(reached >= (chosen == wanted ? minimum : kReadableContrast),
                 qPrintable(chosen.name() + QLatin1Char(' ') + QString::number(reached)));
        // A coloured text keeps its hue: its strongest channel stays its strongest.
        if (!expected.isValid()) {
            const auto strongest = [](const QColor& colour) {
                const int channels[] = {colour.red(), colour.green(), colour.blue()};
                // On a tie max_element gives the first channel, so yellow counts as red (0) and a
                // darker yellow with equal red and green still matches. Blue gives 2 only when it
                // is strictly above both others, so a grey, black or white fails the blue rows.
                return int(std::max_element(std::begin(channels), std::end(channels)) - channels);
            };
            QCOMPARE(strongest(chosen), strongest(wanted));
        }
    }

    // Whatever the background, the chosen colour reads: over a sweep of greys and colours.
    void alwaysReads() {
        const QColor wanted[] = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 0, 0),
                                 QColor(0xc0, 0, 0), QColor(128, 128, 128)};
        // Steps of 51 land exactly on 0 and 255, giving six levels a channel and 216 backgrounds,
        // with black and white among them.
        for (int red = 0; red <= 255; red += 51)
            for (int green = 0; green <= 255; green += 51)
                for (int blue = 0; blue <= 255; blue += 51) {
                    const QColor background(red, green, blue);
                    for (const QColor& colour : wanted) {
                        const double minimum = keptContrastFor(colour);
                        // The dark red face text reads on white but reaches only about 1.9 on
                        // black, so the sweep also covers backgrounds where falling back to it is
                        // not enough.
                        const QColor chosen =
                            readableTextColour(colour, background, minimum, QColor(0x80, 0, 0));
                        const double needed = chosen == colour ? minimum : kReadableContrast;
                        // A failure leaves the slot at once, so the message has to name the
                        // colour, background and choice that broke the rule.
                        QVERIFY2(contrastRatio(chosen, background) >= needed,
                                 qPrintable(colour.name() + QStringLiteral(" on ") +
                                            background.name() + QStringLiteral(" -> ") +
                                            chosen.name()));
                    }
                }
    }

    // The light face sets every role, so that nothing of a dark desktop shows through, and its
    // own pairs read.
    void lightFaceIsWholeAndReadable() {
        const QPalette face = lightFace();
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            for (int role = 0; role < QPalette::NColorRoles; ++role)
                if (role != QPalette::NoRole)
                    QVERIFY2(
                        face.isBrushSet(QPalette::ColorGroup(group), QPalette::ColorRole(role)),
                        qPrintable(QStringLiteral("group %1 role %2").arg(group).arg(role)));
        // Text roles with the backgrounds they are drawn on. WindowText appears twice, since it
        // has to read on Light as well as on Window.
        const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
            {QPalette::WindowText, QPalette::Window},
            {QPalette::Text, QPalette::Base},
            {QPalette::ButtonText, QPalette::Button},
            {QPalette::WindowText, QPalette::Light},
            {QPalette::HighlightedText, QPalette::Highlight}};
        // Both colours come from the same group, and disabled text is held to the same ratio as
        // active text.
        for (const auto& [text, background] : pairs)
            for (const QPalette::ColorGroup group :
                 {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                QVERIFY2(contrastRatio(face.color(group, text), face.color(group, background)) >=
                             kReadableContrast,
                         qPrintable(QStringLiteral("group %1: role %2 on %3")
                                        .arg(group)
                                        .arg(text)
                                        .arg(background)));
    }
};

// Runs with a QCoreApplication only, so what is tested here must work without a screen or a
// QApplication. The moc include has to follow because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestContrast)
#include "tst_contrast.moc"
