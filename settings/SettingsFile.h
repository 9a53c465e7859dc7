// The settings file's text: a plain INI reader and an editor that keeps what it does not change.
// Its rules are written out in full in the manual page, packaging/kvilon-agent.1 (FILES).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace settings {

struct SettingsFileEntry {
    QString key;
    QString value;
    // Why the value cannot be taken as text (an unquoted comma, a stored Qt type); empty when it
    // can.
    QString problem;
};

inline constexpr qsizetype kSettingsFileLimit = 1024 * 1024;

// The entries in the order of the file; a key written twice keeps its last value, as it always
// did. Throws ESettingsError naming `path` for text that is not UTF-8 or is longer than the limit.
QList<SettingsFileEntry> parseSettingsText(const QByteArray& bytes, const QString& path);

// The file's bytes, read up to the limit; nullopt when there is no file. Throws ESettingsError
// naming the file when it cannot be read or is too long.
std::optional<QByteArray> readSettingsFileBytes(const QString& path);

struct SettingsEdit {
    QString key;
    QString value;
};

// The text with each edited key set: a line that holds the key is rewritten in place (every one,
// when the key is written more than once); a missing key goes after its commented example
// (";key = ...") when there is one, else at the end of the keys outside any other section.
// Comments, blank lines, other keys and the file's line ends are kept. `bytes` must parse.
QByteArray editedSettingsText(const QByteArray& bytes, const QList<SettingsEdit>& edits);

// A value written so that parseSettingsText reads it back unchanged.
QString settingsFileValue(const QString& value);

inline constexpr std::chrono::milliseconds kSettingsLockWait{10'000};

// Edits the file in one step, creating its folder when needed: under a lock file beside it
// ("kvilon-agent.conf.lock", waited for `lockWait` at most) the file is read again, edited and
// replaced whole (FileReplace.h), so that two writers at once both land and a reader meanwhile
// reads the old file or the new one. Throws ESettingsError naming the file and saying what
// failed; the old file is then left byte for byte as it was.
void writeSettingsFile(const QString& path, const QList<SettingsEdit>& edits,
                       std::chrono::milliseconds lockWait = kSettingsLockWait);

} // namespace settings
