// Keeps every text of a window readable on whatever colours the desktop gives: the client
// area's laid-out colour, the texts' laid-out colours, and the desktop's own where they meet.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// The colour a window's client area is laid out in: one of the desktop's colours (button face,
// button highlight...), or a fixed one.
struct ClientColour {
    static ClientColour system(QPalette::ColorRole role) { return {role, QColor()}; }
    static ClientColour fixed(const QColor& colour) { return {QPalette::Window, colour}; }
    QPalette::ColorRole role;
    QColor colour;
};

// Colours `window` and its controls now and again whenever the desktop's palette changes:
// - the client area takes its laid-out colour;
// - a window laid out on a fixed colour on which the desktop's texts do not read (a dark theme
//   on the settings window's cream) takes the classic light face whole, the colours its layout
//   was drawn with, so that its texts, fields and radio buttons keep their laid-out look;
// - a text laid out in a fixed colour (read from the layout the first time) keeps it where it
//   reads on what is behind it, otherwise it takes a readable colour of the same hue;
// - a text in the desktop's colours that does not read on the laid-out background (the window
//   text on a theme's button highlight) takes black or white, whichever reads;
// - a field's selection on which the desktop's selected-text colour does not read is made as
//   much darker (or lighter) as that colour needs.
// Greyed controls keep the face's greyed colours.
void keepColoursReadable(QWidget* window, ClientColour client);

// Lays a control's text out in `colour`, or back in the face's own colour when `colour` is
// invalid, with the same rules, for texts whose colour changes while the window is open.
void setTextColour(QWidget* control, const QColor& colour);

// The colour behind a control's text: its own background where it paints one, else that of the
// nearest enclosing widget that does.
QColor colourBehindText(const QWidget* control);
// The role a control draws its text with, and whether it is a control that shows text.
bool textRole(const QWidget* control, QPalette::ColorRole* role);
