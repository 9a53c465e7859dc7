// Replacing a file's whole content so that nothing is lost on the way: the new text goes into a
// file beside it, is written and synced in full, and only then takes the old one's name.
#pragma once

#include <QByteArray>
#include <QString>

namespace settings {

// Puts `bytes` in place of the file `path` (made when missing, its folder must exist): every
// write, the sync of the new file before the rename and the rename itself are checked, so that
// a crash or a power loss leaves either the old file or the new one, whole. A symbolic link is
// followed, and the file keeps its permissions. Returns an empty text when the file was
// replaced; otherwise why not, in a user's words ("на диске нет места"), with the old file left
// byte for byte as it was and nothing left beside it.
QString replaceFileContents(const QString& path, const QByteArray& bytes);

} // namespace settings
