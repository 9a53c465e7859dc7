// The settings file's INI rules, read and written by the same code, without recursion and within
// a bounded size.
#include "SettingsFile.h"

#include "FileReplace.h"
#include "SettingsError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStringDecoder>
#include <chrono>
#include <thread>

namespace settings {

namespace {

[[noreturn]] void fail(const QString& path, const QString& what) {
    throw ESettingsError(QDir::toNativeSeparators(path) + QStringLiteral(": ") + what);
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool startsComment(const QString& trimmed) {
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Reads one escape starting after the backslash at `i`; returns the character and moves `i`
// past the escape.
QChar readEscape(const QString& text, qsizetype& i) {
    if (i >= text.size())
        return QLatin1Char('\\');
    const QChar c = text[i++];
    switch (c.unicode()) {
    case 'a':
        return QChar(0x07);
    case 'b':
        return QChar(0x08);
    case 'f':
        return QChar(0x0C);
    case 'n':
        return QChar(0x0A);
    case 'r':
        return QChar(0x0D);
    case 't':
        return QChar(0x09);
    case 'v':
        return QChar(0x0B);
    case 'x': {
        char16_t code = 0;
        int digits = 0;
        for (; digits < 4 && i < text.size() && hexValue(text[i]) >= 0; ++digits)
            code = char16_t(code * 16 + hexValue(text[i++]));
        return digits == 0 ? QLatin1Char('x') : QChar(code);
    }
    default:
        break;
    }
    if (c.unicode() >= '0' && c.unicode() <= '7') {
        char16_t code = char16_t(c.unicode() - '0');
        for (int digits = 1;
             digits < 3 && i < text.size() && text[i].unicode() >= '0' && text[i].unicode() <= '7';
             ++digits)
            code = char16_t(code * 8 + (text[i++].unicode() - '0'));
        return QChar(code);
    }
    return c; // \\, \", \', \? and any other character stand for themselves
}

// The value part of a line (after "=", trimmed): quotes, escapes, a trailing comment.
SettingsFileEntry readValue(const QString& key, const QString& raw) {
    SettingsFileEntry entry{key, {}, {}};
    static const QRegularExpression storedType(QStringLiteral("^@[A-Za-z]*\\("));
    if (storedType.match(raw).hasMatch()) {
        entry.problem = QStringLiteral("значение вида @Тип(...) не поддерживается, впишите его "
                                       "простым текстом");
        return entry;
    }
    QString& out = entry.value;
    qsizetype kept = 0; // the length that trailing blanks may not be trimmed below
    bool quoted = false;
    bool list = false;
    for (qsizetype i = 0; i < raw.size();) {
        const QChar c = raw[i++];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            kept = out.size();
        } else if (c == QLatin1Char('\\')) {
            out += readEscape(raw, i);
            kept = out.size();
        } else if (!quoted && c == QLatin1Char(';')) {
            break;
        } else {
            if (!quoted && c == QLatin1Char(','))
                list = true;
            out += c;
            if (quoted)
                kept = out.size();
        }
    }
    while (out.size() > kept && isBlank(out.back()))
        out.chop(1);
    if (list)
        entry.problem = QStringLiteral("значение с запятой нужно взять в кавычки");
    return entry;
}

QString decodedText(const QByteArray& bytes, const QString& path) {
    if (bytes.size() > kSettingsFileLimit)
        fail(path, QStringLiteral("файл настроек больше 1 МиБ"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        fail(path, QStringLiteral("файл настроек записан не в кодировке UTF-8; сохраните его в "
                                  "UTF-8"));
    return text;
}

struct Line {
    QString text;     // without its line end
    QString ending;   // "\n", "\r\n", "\r" or empty for a last line without one
    QString key;      // a key line's key outside any other section; empty otherwise
    QString example;  // a commented-out "key = ..." line's key outside any other section
    bool top = false; // outside any section other than [General]
};

QList<Line> splitLines(const QString& text) {
    QList<Line> lines;
    bool top = true;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && text[end] != QLatin1Char('\n') &&
               text[end] != QLatin1Char('\r'))
            ++end;
        Line line;
        line.text = text.mid(start, end - start);
        qsizetype next = end;
        if (end < text.size()) {
            next = end + (text[end] == QLatin1Char('\r') && end + 1 < text.size() &&
                                  text[end + 1] == QLatin1Char('\n')
                              ? 2
                              : 1);
            line.ending = text.mid(end, next - end);
        }
        start = next;

        const QString trimmed = line.text.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            const QString section = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            top = section.isEmpty() ||
                  section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
        } else if (startsComment(trimmed)) {
            const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
            if (top && equals > 1)
                line.example = trimmed.mid(1, equals - 1).trimmed();
        } else if (!trimmed.isEmpty()) {
            const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
            if (top)
                line.key = (equals < 0 ? trimmed : trimmed.left(equals)).trimmed();
        }
        line.top = top;
        lines << line;
    }
    return lines;
}

} // namespace

QList<SettingsFileEntry> parseSettingsText(const QByteArray& bytes, const QString& path) {
    QList<SettingsFileEntry> entries;
    QString section;
    const QString text = decodedText(bytes, path);
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && text[end] != QLatin1Char('\n') &&
               text[end] != QLatin1Char('\r'))
            ++end;
        const QString line = text.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || startsComment(line))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            section = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        QString key = (equals < 0 ? line : line.left(equals)).trimmed();
        if (key.isEmpty())
            continue;
        if (!section.isEmpty())
            key = section + QLatin1Char('/') + key;
        entries << readValue(key, equals < 0 ? QString() : line.mid(equals + 1).trimmed());
    }
    return entries;
}

std::optional<QByteArray> readSettingsFileBytes(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!QFileInfo(path).isFile())
        fail(path, QStringLiteral("файл настроек не читается"));
    bool opened = file.open(QIODevice::ReadOnly);
#ifdef Q_OS_WIN
    // The set-up tool replaces the file by a rename, which Windows lets a reader meet for a
    // moment (the name refused while the rename runs): asked again shortly, the reader gets the
    // old file or the new one.
    for (int i = 0; !opened && i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        opened = file.open(QIODevice::ReadOnly);
    }
#endif
    if (!opened)
        fail(path, QStringLiteral("файл настроек не читается"));
    QByteArray bytes = file.read(kSettingsFileLimit + 1);
    if (bytes.size() > kSettingsFileLimit)
        fail(path, QStringLiteral("файл настроек больше 1 МиБ"));
    if (file.error() != QFileDevice::NoError)
        fail(path, QStringLiteral("файл настроек не читается"));
    return bytes;
}

QString settingsFileValue(const QString& value) {
    // Written as an escape: what would end the line or not survive UTF-8 (a lone surrogate).
    const auto escaped = [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate();
    };
    bool plain = !value.startsWith(QLatin1Char('@')) &&
                 (value.isEmpty() || (!value.front().isSpace() && !value.back().isSpace()));
    for (const QChar c : value)
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('"') ||
            c == QLatin1Char('\\') || escaped(c))
            plain = false;
    if (plain)
        return value;
    QString quoted = QStringLiteral("\"");
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\') + QString(c);
        else if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate())
            quoted += c + QString(value[++i]);
        else if (escaped(c)) // four digits: a hexadecimal digit after it is not read into it
            quoted += QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QByteArray editedSettingsText(const QByteArray& bytes, const QList<SettingsEdit>& edits) {
    static const QByteArray bom("\xEF\xBB\xBF");
    const bool hasBom = bytes.startsWith(bom);
    // Decoded as the reader decodes it: only the first byte-order mark is dropped.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QList<Line> lines = splitLines(utf8.decode(bytes));
    QString ending = QStringLiteral("\n");
    for (const Line& line : lines)
        if (!line.ending.isEmpty()) {
            ending = line.ending;
            break;
        }

    // Where a missing key goes: after the last line of the keys outside any section that is not
    // blank, or before everything when there is none.
    qsizetype endOfTop = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].top && !lines[i].text.trimmed().isEmpty())
            endOfTop = i;

    QMap<qsizetype, QStringList> inserted; // after which line (-1: at the start) -> new lines
    for (const SettingsEdit& edit : edits) {
        const QString written =
            edit.value.isEmpty() ? edit.key + QStringLiteral(" =")
                                 : edit.key + QStringLiteral(" = ") + settingsFileValue(edit.value);
        bool found = false;
        qsizetype example = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].key == edit.key) {
                lines[i].text = written;
                found = true;
            } else if (lines[i].example == edit.key) {
                example = i;
            }
        }
        if (!found)
            inserted[example >= 0 ? example : endOfTop] << written;
    }

    QString text;
    if (inserted.contains(-1))
        for (const QString& line : inserted.value(-1))
            text += line + ending;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        text += lines[i].text;
        const bool more = inserted.contains(i);
        text += lines[i].ending.isEmpty() && more ? ending : lines[i].ending;
        if (more)
            for (const QString& line : inserted.value(i))
                text += line + ending;
    }
    return (hasBom ? bom : QByteArray()) + text.toUtf8();
}

void writeSettingsFile(const QString& path, const QList<SettingsEdit>& edits,
                       std::chrono::milliseconds lockWait) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        fail(path, QStringLiteral("файл настроек не записан: не удалось создать папку %1")
                       .arg(QDir::toNativeSeparators(folder)));
    // Read, edit and replace under one lock, so that a second writer edits what the first wrote
    // rather than what both read before.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(int(lockWait.count()))) {
        if (lock.error() == QLockFile::LockFailedError)
            fail(path, QStringLiteral("файл настроек не записан: его %1 с не отпускает другая "
                                      "программа, которая его записывает (файл блокировки %2)")
                           .arg(qMax<qint64>(1, lockWait.count() / 1000))
                           .arg(QDir::toNativeSeparators(lock.fileName())));
        // A full disk shows here first: the lock file holds a line or two.
        if (QStorageInfo(folder).bytesAvailable() == 0)
            fail(path, QStringLiteral("файл настроек не записан: на диске нет места"));
        fail(path, QStringLiteral("файл настроек не записан: не удалось создать файл блокировки %1")
                       .arg(QDir::toNativeSeparators(lock.fileName())));
    }
    const QByteArray old = readSettingsFileBytes(path).value_or(QByteArray());
    parseSettingsText(old, path); // a file that does not read is not rewritten
    const QString problem = replaceFileContents(path, editedSettingsText(old, edits));
    if (!problem.isEmpty())
        fail(path, QStringLiteral("файл настроек не записан: ") + problem);
}

} // namespace settings
