// Makes the window font available the platform's way.
#pragma once

class QString;

// True when `family` can be used by the application's fonts.
bool loadWindowFont(const QString& family);

// Chooses how the platform draws text, before the application object is made.
void chooseFontEngine();
