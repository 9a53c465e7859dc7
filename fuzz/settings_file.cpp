// Fuzz target: the settings file's reader and editor. Any bytes are read or refused with the
// settings error, without deep recursion; a text that reads is edited, and the edited text reads
// back with the edited key's new value and every other entry unchanged.
#include "SettingsError.h"
#include "SettingsFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "settings_file: %s\n", what);
    std::abort();
}

QList<settings::SettingsFileEntry> without(const QList<settings::SettingsFileEntry>& entries,
                                           const QString& key) {
    QList<settings::SettingsFileEntry> kept;
    for (const settings::SettingsFileEntry& entry : entries)
        if (entry.key != key)
            kept << entry;
    return kept;
}

bool same(const QList<settings::SettingsFileEntry>& a,
          const QList<settings::SettingsFileEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].value != b[i].value || a[i].problem != b[i].problem)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(bytes), qsizetype(size));
    QList<settings::SettingsFileEntry> entries;
    try {
        entries = settings::parseSettingsText(text, QStringLiteral("F"));
    } catch (const settings::ESettingsError&) {
        return 0;
    }
    // The new value: the first entry's, which the input chose, so that awkward values are tried.
    const QString value = entries.isEmpty() ? QStringLiteral(" a,\"b\\;") : entries[0].value;
    const QString key = QStringLiteral("login");
    QList<settings::SettingsFileEntry> edited;
    try {
        edited = settings::parseSettingsText(settings::editedSettingsText(text, {{key, value}}),
                                             QStringLiteral("F"));
    } catch (const settings::ESettingsError&) {
        if (text.size() < settings::kSettingsFileLimit / 2)
            fail("an edited text did not read");
        return 0;
    }
    bool found = false;
    for (const settings::SettingsFileEntry& entry : edited)
        if (entry.key == key) {
            found = true;
            if (entry.value != value || !entry.problem.isEmpty())
                fail("the edited key did not read back as written");
        }
    if (!found)
        fail("the edited key is missing");
    if (!same(without(entries, key), without(edited, key)))
        fail("an entry other than the edited one changed");
    return 0;
}
