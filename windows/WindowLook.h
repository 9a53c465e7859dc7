// The classic look shared by every window: Qt's "Windows" style and the "MS Sans Serif" font.
#pragma once

class QApplication;
class QWidget;

// Sets the style and loads the window font; returns false when "MS Sans Serif" is not installed
// and "Liberation Sans" stands in for it.
bool applyWindowLook(QApplication& app);

// The installed "MS Sans Serif" holds one bitmap size, 8 pt. Controls laid out in a larger size
// get "Liberation Sans" at that size instead, which measures like the original. Called by every
// window after its layout is built.
void applyWindowFonts(QWidget* window);
