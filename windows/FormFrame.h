// The frame of the four sizeable windows: outer position and size as laid out, and the client
// area's colour, kept readable with the desktop's.
#pragma once

#include "WindowColours.h"

#include <QPoint>
#include <QSize>

class QWidget;

// A classic sizeable frame has 4-pixel borders and a 19-pixel caption; the client area is the
// laid-out whole window less those, so the controls fit exactly as designed.
inline constexpr QSize kSizeableFrameExtra{8, 27};

void setUpSizeableWindow(QWidget* window, QPoint outerTopLeft, QSize wholeWindow,
                         ClientColour clientColour);
