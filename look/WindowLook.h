// The classic look shared by every window: Qt's "Windows" style and the "MS Sans Serif" font.
#pragma once

class QApplication;
class QPixmap;
class QWidget;

// Sets the style and loads the window font; returns false when "MS Sans Serif" is not in use and
// "Liberation Sans" stands in for it (not installed, or a scaled screen: see needsScalableFont).
bool applyWindowLook(QApplication& app);

// The installed "MS Sans Serif" holds one bitmap size, 8 pt at 96 DPI, drawn pixel for pixel.
// On a screen with another device pixel ratio or logical DPI it would be drawn at its one size
// with its glyphs spread apart, so every text takes the scalable stand-in instead.
bool needsScalableFont(double devicePixelRatio, double logicalDpi);
// The same question for the primary screen.
bool screenNeedsScalableFont();

// Controls laid out in another size than 8 pt, or every control on a scaled screen, get
// "Liberation Sans" at their size instead, which measures like the original; pictures shown by
// labels are scaled smoothly for the screen. Called by every window after its layout is built.
void applyWindowFonts(QWidget* window);

// A picture for a label on the primary screen: the picture itself where the screen is not
// scaled, else the picture smoothly scaled to the screen's pixels.
QPixmap pictureForScreen(const QPixmap& picture);
