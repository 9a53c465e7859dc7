// Checks a window against its layout table: class of widget, geometry relative to the client
// area, text, font and colour of each control, and the Tab order.
#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QColor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMetaType>
#include <QPlainTextEdit>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstddef>

struct FontSpec {
    int pixelSize = 11; // character height: 11 is the window font, "MS Sans Serif" 8 pt
    bool bold = false;
    bool underline = false;
};

struct ControlRow {
    const char* name;
    const char* className; // the Qt class the control must be (or derive from)
    QRect geometry;        // relative to the client area
    QString text;          // QString() to skip
    FontSpec font;
    QColor colour; // text colour; invalid means the window-text colour
};
Q_DECLARE_METATYPE(ControlRow)

// A window's layout table as the rows of a data-driven test: the column "row", one row named
// after each control.
template <std::size_t N> inline void addControlRows(const ControlRow (&rows)[N]) {
    QTest::addColumn<ControlRow>("row");
    for (const ControlRow& row : rows)
        QTest::newRow(row.name) << row;
}

inline QString controlText(const QWidget* control) {
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(control))
        return memo->toPlainText();
    return {};
}

// Meant to be called from a data-driven test; QCOMPARE returns from this function on failure,
// so the caller checks QTest::currentTestFailed().
inline void checkControl(const QWidget* window, const ControlRow& row) {
    const auto* control = window->findChild<const QWidget*>(QString::fromLatin1(row.name));
    QVERIFY2(control, row.name);
    QVERIFY2(control->inherits(row.className), control->metaObject()->className());
    QCOMPARE(control->geometry(), row.geometry);
    if (!row.text.isNull())
        QCOMPARE(controlText(control), row.text);
    const QFont font = control->font();
    if (row.font.pixelSize == 11) {
        // The 8 pt bitmap font: 13-pixel cells with 11-pixel characters.
        QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(font.pointSize(), 8);
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("MS Sans Serif"));
    } else {
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(font).pixelSize(), row.font.pixelSize);
    }
    QCOMPARE(font.bold(), row.font.bold);
    QCOMPARE(font.underline(), row.font.underline);
    const QColor expected = row.colour.isValid()
                                ? row.colour
                                : window->palette().color(QPalette::Active, QPalette::WindowText);
    const QPalette::ColorRole role = control->foregroundRole();
    QCOMPARE(control->palette().color(QPalette::Active, role), expected);
}

// Static texts are as large as their text, so a wrong font or wording overflows them. Empty when
// the label's text fits its box in the label's own font, both by the advance of its characters and
// by the pixels they cover; otherwise what it needs and what it has.
inline QByteArray labelOverflow(const QLabel& label) {
    const QFontMetrics metrics = label.fontMetrics();
    const int advance = metrics.horizontalAdvance(label.text());
    const int covered = metrics.boundingRect(label.text()).width();
    if (advance <= label.width() && covered <= label.width() && metrics.height() <= label.height())
        return {};
    return label.objectName().toUtf8() + ": needs " +
           QByteArray::number(std::max(advance, covered)) + " x " +
           QByteArray::number(metrics.height()) + ", has " + QByteArray::number(label.width()) +
           " x " + QByteArray::number(label.height());
}

// The widgets that Tab visits, in order, starting from the first one in the focus chain.
inline QStringList tabStops(QWidget* window) {
    QStringList names;
    QWidget* first = window->nextInFocusChain();
    QWidget* current = first;
    int guard = 0;
    do {
        if ((current->focusPolicy() & Qt::TabFocus) && current->isEnabled() &&
            current->isVisibleTo(window) && current->window() == window)
            names << current->objectName();
        current = current->nextInFocusChain();
    } while (current != first && ++guard < 1000);
    return names;
}
