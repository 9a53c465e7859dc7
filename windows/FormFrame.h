// The frame of the four sizeable windows: outer position and size as laid out, and the client
// area's colour.
#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>

class QWidget;

// A classic sizeable frame has 4-pixel borders and a 19-pixel caption; the client area is the
// laid-out whole window less those, so the controls fit exactly as designed.
inline constexpr QSize kSizeableFrameExtra{8, 27};

void setUpSizeableWindow(QWidget* window, QPoint outerTopLeft, QSize wholeWindow,
                         const QColor& clientColour);
