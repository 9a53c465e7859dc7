// How well a text colour reads on the colour behind it, by the contrast ratio of WCAG 2, and the
// colours the windows fall back on where the desktop's colours and the layout's do not meet.
#pragma once

#include <QColor>
#include <QPalette>

// What ordinary text needs against its background.
inline constexpr double kReadableContrast = 4.5;
// The laid-out pure red and pure blue texts are kept at this much: on the classic light face
// they measure 3.5 and 7.5, and they are large or bold.
inline constexpr double kLaidOutColourContrast = 3.0;

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
double relativeLuminance(const QColor& colour);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double contrastRatio(const QColor& first, const QColor& second);

// The least a laid-out text colour must reach on its background to be kept as it is.
double keptContrastFor(const QColor& laidOut);

// `wanted` where it reaches `minimum` against `background`. Otherwise a colour that reaches
// kReadableContrast: for a grey, `plainText` (the face's own text colour) where that reads, else
// black or white; for a colour, the least blend of it towards the same end that reads, so that a
// red stays reddish and a blue bluish.
QColor readableTextColour(const QColor& wanted, const QColor& background, double minimum,
                          const QColor& plainText);

// The classic light desktop the layouts were drawn on: button face 240, 240, 240, black window
// text, white fields and button highlights. Every role of every group is set.
QPalette lightFace();
