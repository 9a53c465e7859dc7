// Qt's own texts (context menus, standard buttons, dialogs) in Russian, like the rest of the
// program, whatever the system's language.
#pragma once

class QCoreApplication;

// Installs Qt's Russian translation (Debian's qt6-translations-l10n) into the application;
// returns false when it is not installed, and Qt's texts stay English.
bool loadRussianQtTexts(QCoreApplication& app);
