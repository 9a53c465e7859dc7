// The window font by path: fontconfig hides bitmap-era fonts, so the file is added to the
// application's own font database instead.
#include "WindowFont.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

bool loadWindowFont(const QString& family) {
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf"));
    return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family);
}

void chooseFontEngine() {}
