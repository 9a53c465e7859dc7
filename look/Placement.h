// Where a window opens: at its laid-out place when its whole frame fits inside the available area
// of its screen (the screen less its panels and taskbars), else moved by the least amount that
// makes it fit.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QScreen;
class QWidget;

// The top-left corner for a frame of frame.size(), as near to frame.topLeft() as lets the whole
// frame lie inside `available`. Along a side where the frame is longer than the area, it starts
// where the area starts, so a frame larger than the area stands at the area's top-left corner.
QPoint placeInside(const QRect& frame, const QRect& available);

// The frame a window manager draws around a window before it has drawn one: a classic frame's
// 4-pixel borders and 19-pixel caption (see FormFrame.h).
inline constexpr QMargins kExpectedFrameMargins{4, 23, 4, 4};

// The screen a window opens on: the one that holds its laid-out top-left corner, else the
// primary screen.
QScreen* screenOf(const QWidget* window);

// Moves a window before it is first shown so that its frame, as expected, fits the available area
// of its screen; once shown, checks the frame the window manager really drew and moves the window
// again by the least amount if that one does not fit. The window's outer corner is what stands at
// the place. Later shows leave the window where the user left it.
void placeForFirstShow(QWidget* window);

// The same for a window without a laid-out place (the set-up tool's): its frame first stands in
// the middle of the available area of the primary screen.
void centreForFirstShow(QWidget* window);
