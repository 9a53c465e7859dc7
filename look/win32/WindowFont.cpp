// The window font on Windows. The system's "MS Sans Serif" is a raster font, which Qt's own
// Windows font engine draws at a size of its choosing and only for its code page: Cyrillic texts
// fell to another face, wider than the layout. So the program carries the face the layout was
// measured in, the one the Linux build loads, among its resources, and draws text through
// FreeType, which reads that face's bitmaps as they are.
#include "WindowFont.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <QtGlobal>

bool loadWindowFont(const QString& family) {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/ms_sans_serif.ttf"));
    return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family);
}

void chooseFontEngine() {
    // A platform the user names (QT_QPA_PLATFORM) is left as it is.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
}
