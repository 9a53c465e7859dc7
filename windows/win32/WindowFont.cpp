// The window font on Windows is the system's own: nothing is loaded, it only has to be there.
#include "WindowFont.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

bool loadWindowFont(const QString& family) {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}
