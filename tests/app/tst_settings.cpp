// The four settings: the settings file, the environment over it, the checks every value goes
// through whatever its source, and where a refused value is said to come from.
#include "SettingsSources.h"

#include "PasswordKeyring.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Environment = QMap<QString, QString>;

// The map is captured by value, because callers pass temporaries that are gone by the time
// readSettings asks. A name missing from the map gives nullopt, while one set to "" gives an empty
// string; readSettings treats the two differently, as the row with the empty variable shows.
settings::EnvironmentLookup lookupIn(const Environment& environment) {
    return [environment](const char* name) -> std::optional<QString> {
        const auto found = environment.find(QString::fromLatin1(name));
        if (found == environment.end())
            return std::nullopt;
        return *found;
    };
}

// Lower case is the form the settings hold, so this serves both as input and as the expected
// result for upper-case and mixed-case input.
const QString kDigest = QStringLiteral("5f4dcc3b5aa765d61d8327deb882cf99");

// Picks the field that belongs to a variable. Any name other than the first three gives the digest
// page address, so a new setting needs a branch of its own here.
QString settingOf(const Settings& settings, const QString& variable) {
    return variable == "KVILON_SERVICE_URL"    ? settings.serviceBaseAddress
           : variable == "KVILON_LOGIN"        ? settings.accountLogin
           : variable == "KVILON_PASSWORD_MD5" ? settings.passwordDigest
                                               : settings.digestPageAddress;
}

// Puts the origin and the name into one string that a table row can hold: a login from the file
// becomes "file:login", one from the environment "env:" and the variable's name. A default has no
// name to add.
QString originText(const settings::SettingSource& source) {
    switch (source.origin) {
    case settings::SettingOrigin::Default:
        return QStringLiteral("default");
    case settings::SettingOrigin::File:
        return QStringLiteral("file:") + source.name;
    case settings::SettingOrigin::Environment:
        return QStringLiteral("env:") + source.name;
    case settings::SettingOrigin::Keyring:
        return QStringLiteral("keyring:") + source.name;
    }
    // Reached only by a value outside the enumeration. The switch has no default label, so a
    // compiler can warn when an origin is added without a case.
    return {};
}

// A configuration folder of its own: on Linux a temporary folder given to the program as
// XDG_CONFIG_HOME; Windows reads no variable for it, so there Qt's test folders are used and
// emptied afterwards.
class ConfigHome {
public:
#ifdef Q_OS_WIN
    ConfigHome() {
        // Test mode comes first, because it decides which folder the next line finds. In the other
        // order the user's own settings folder would be deleted. Emptying it here as well clears
        // what an interrupted run left behind.
        QStandardPaths::setTestModeEnabled(true);
        QDir(folder()).removeRecursively();
    }
    ~ConfigHome() {
        // The folder is removed while test mode is still on; once it is off, folder() would name
        // the user's real one.
        QDir(folder()).removeRecursively();
        QStandardPaths::setTestModeEnabled(false);
    }
    QString folder() const {
        // Derived from the settings path itself, so it follows wherever test mode puts that file.
        return QFileInfo(settings::settingsFilePath()).path();
    }
#else
    // The old value is saved before the constructor's body replaces it. From then until
    // destruction, settingsFilePath() points into the temporary folder.
    ConfigHome() : previous_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit());
    }
    ~ConfigHome() {
        // The variable is put back first; the temporary folder and its contents go afterwards,
        // when the members are destroyed.
        qputenv("XDG_CONFIG_HOME", previous_);
    }
    QString folder() const {
        // Names the folder without creating it, so a test that writes a file there must make it
        // first.
        return folder_.path() + QStringLiteral("/kvilon-agent");
    }

private:
    QTemporaryDir folder_;
    QByteArray previous_;
#endif
public:
    // A copy would run the destructor's restoring and deleting a second time, possibly under
    // another live object.
    Q_DISABLE_COPY_MOVE(ConfigHome)
};

// What the sources test puts at the settings path: nothing, a file with the row's bytes, or a
// folder. A folder cannot be read as a file even by a user whom file permissions do not stop, so
// it makes a dependable unreadable case.
enum class FileKind { Missing, Text, Directory };

} // namespace

// Most tests build a SettingsInput by hand, with a path, a lookup or both, so the real environment
// does not decide the result. readSettings answers either with values, their origins and notes, or
// with an ESettingsError, and the tables describe which of the two a row expects. ConfigHome is
// used where the settings path itself is worked out.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void defaults() {
        // An empty input has neither file nor environment, so what comes back is purely the
        // built-in values.
        const settings::SourcedSettings sourced = settings::readSettings(settings::SettingsInput{});
        const Settings& settings = sourced.settings;
        QCOMPARE(settings.serviceBaseAddress, QStringLiteral("http://www.kvilon.ru"));
        QCOMPARE(settings.accountLogin, QString());
        QCOMPARE(settings.passwordDigest, QString());
        QCOMPARE(settings.digestPageAddress, QString());
        QVERIFY(!sourced.fileFound);
    }

    void fileFollowsTheConfigurationFolder() {
#ifdef Q_OS_WIN
        QSKIP(
            "XDG_CONFIG_HOME is a Linux desktop's; Windows has the user's local application data");
#endif
        ConfigHome home;
        QCOMPARE(settings::settingsFilePath(),
                 home.folder() + QStringLiteral("/kvilon-agent.conf"));
        // This is the temporary folder's path, set by home. It is put back after the fallback
        // under the home directory has been checked; should that comparison fail and return early,
        // home's destructor still restores the value from before the test.
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(settings::settingsFilePath(),
                 QDir::homePath() + QStringLiteral("/.config/kvilon-agent/kvilon-agent.conf"));
        qputenv("XDG_CONFIG_HOME", previous);
    }

    // The settings' sources as one table. `expected` holds the four values in the order
    // service_url, login, password digest, digest_url, and after them where each came from;
    // `refusal` is the start of the message for a row whose start-up must fail ("FILE" stands
    // for the settings file's path).
    void sources_data() {
        // The kind of file travels as an int and is cast back to FileKind in the test.
        QTest::addColumn<int>("fileKind");
        QTest::addColumn<QByteArray>("fileText");
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("notes");
        const int missing = int(FileKind::Missing);
        const int text = int(FileKind::Text);
        // A missing login is a note and not a refusal, so start-up goes on without one. The note
        // is expected in each accepted row that ends with an empty login.
        const QString noLogin = QStringLiteral("логин не задан: впишите login=ЛОГИН в FILE");
        const QStringList defaults{
            "http://www.kvilon.ru", "", "", "", "default", "default", "default", "default"};

        QTest::newRow("missing file") << missing << QByteArray() << Environment{} << defaults
                                      << QString() << QStringList{noLogin};
        // An empty file gives the same values and note as a missing one; the two differ in
        // fileFound, which the test derives from the file kind.
        QTest::newRow("empty file") << text << QByteArray() << Environment{} << defaults
                                    << QString() << QStringList{noLogin};
        // Covers a comment line, spaces around "=", a login in UTF-8 and a value with a second "="
        // in it: only the first one separates key from value.
        QTest::newRow("file only")
            << text
            << QByteArray("; comment\nservice_url = http://127.0.0.1:8080\nlogin = иван\n"
                          "digest_url = http://digest.example/md5?x=1\n")
            << Environment{} << QStringList{"http://127.0.0.1:8080",
                                            "иван",
                                            "",
                                            "http://digest.example/md5?x=1",
                                            "file:service_url",
                                            "file:login",
                                            "default",
                                            "file:digest_url"}
            << QString() << QStringList{};
        // The digest appears here and not in the row above because it has no key in the file.
        QTest::newRow("environment only")
            << missing << QByteArray()
            << Environment{{"KVILON_SERVICE_URL", "http://svc.example:81"},
                           {"KVILON_LOGIN", "me"},
                           {"KVILON_PASSWORD_MD5", kDigest},
                           {"KVILON_DIGEST_URL", "http://d.example/"}}
            << QStringList{"http://svc.example:81",
                           "me",
                           kDigest,
                           "http://d.example/",
                           "env:KVILON_SERVICE_URL",
                           "env:KVILON_LOGIN",
                           "env:KVILON_PASSWORD_MD5",
                           "env:KVILON_DIGEST_URL"}
            << QString() << QStringList{};
        // Sources are merged one key at a time: the login comes from the environment, the service
        // address stays the file's, and the two keys that neither source sets keep their defaults.
        QTest::newRow("both: the environment wins key by key")
            << text << QByteArray("service_url=http://file.example\nlogin=from-file\n")
            << Environment{{"KVILON_LOGIN", "from-env"}}
            << QStringList{"http://file.example", "from-env",         "",        "",
                           "file:service_url",    "env:KVILON_LOGIN", "default", "default"}
            << QString() << QStringList{};
        // Set but empty is not the same as unset. The empty login replaces the file's and is
        // reported as coming from the environment, and the note about a missing login follows.
        QTest::newRow("an empty variable still overrides the file")
            << text << QByteArray("login=from-file\n") << Environment{{"KVILON_LOGIN", ""}}
            << QStringList{"http://www.kvilon.ru", "",        "",       "", "default",
                           "env:KVILON_LOGIN",     "default", "default"}
            << QString() << QStringList{noLogin};
        // Quotes make the comma part of the value and are themselves dropped. The row with an
        // unquoted comma further down shows the opposite case.
        QTest::newRow("quoted value with a comma")
            << text << QByteArray("login=\"a,b\"\n") << Environment{}
            << QStringList{"http://www.kvilon.ru", "a,b",     "",       "", "default",
                           "file:login",           "default", "default"}
            << QString() << QStringList{};
        // The digest is well formed and still ignored, since the file has no such key. The row
        // expects a note and an empty digest, while the login beside it is read as usual.
        QTest::newRow("unknown key and a digest in the file are skipped")
            << text << QByteArray("login=me\npassword_md5=" + kDigest.toLatin1() + "\n")
            << Environment{}
            << QStringList{"http://www.kvilon.ru", "me",      "",       "", "default",
                           "file:login",           "default", "default"}
            << QString()
            << QStringList{"FILE, ключ password_md5: такой настройки нет, ключ пропущен"};

        // 99999 is above 65535, the highest port. The expected text stops after the word for the
        // port, as the test compares only the beginning of the message.
        QTest::newRow("bad value from the file")
            << text << QByteArray("service_url=http://127.0.0.1:99999\n") << Environment{}
            << QStringList{} << QStringLiteral("FILE, ключ service_url: порт") << QStringList{};
        // A bad variable is an error even when the file holds a good value: there is no falling
        // back to the next source.
        QTest::newRow("bad value from the environment over a good file")
            << text << QByteArray("digest_url=http://d.example/\n")
            << Environment{{"KVILON_DIGEST_URL", "http://d.example:0/"}} << QStringList{}
            << QStringLiteral("KVILON_DIGEST_URL: порт") << QStringList{};
        // A tab is refused in a login, yet this row is accepted: a value is checked only if it is
        // the one that will be used.
        QTest::newRow("bad file value hidden by the environment")
            << text << QByteArray("login=a\tb\n") << Environment{{"KVILON_LOGIN", "me"}}
            << QStringList{"http://www.kvilon.ru", "me",      "",       "", "default",
                           "env:KVILON_LOGIN",     "default", "default"}
            << QString() << QStringList{};
        // Refused instead of being cut or read as a list, so the user learns that the quotes are
        // missing.
        QTest::newRow("unquoted comma in the file")
            << text << QByteArray("login=a,b\n") << Environment{} << QStringList{}
            << QStringLiteral("FILE, ключ login: значение с запятой") << QStringList{};
        // A semicolon ends a plain value, which leaves "me" with the space before it trimmed, but
        // inside quotes it belongs to the value. The carriage returns must not end up in the
        // values, and keys under [General] count the same as keys under no section.
        QTest::newRow("[General], CR LF, a comment after a value and a quoted semicolon")
            << text
            << QByteArray(
                   "[General]\r\nlogin = me ; mine\r\ndigest_url = \"http://d.example/?a;b\"\r\n")
            << Environment{} << QStringList{"http://www.kvilon.ru",
                                            "me",
                                            "",
                                            "http://d.example/?a;b",
                                            "default",
                                            "file:login",
                                            "default",
                                            "file:digest_url"}
            << QString() << QStringList{};
        // A key in a section is known by its section and name, here Other/login, so it neither
        // replaces the login above it nor passes in silence.
        QTest::newRow("a key of another section is no setting")
            << text << QByteArray("login = me\n[Other]\nlogin = you\n") << Environment{}
            << QStringList{"http://www.kvilon.ru", "me",      "",       "", "default",
                           "file:login",           "default", "default"}
            << QString()
            << QStringList{"FILE, ключ Other/login: такой настройки нет, ключ пропущен"};
        // Each level takes 9 bytes, so the value is 270,000 bytes long and stays below the 1 MiB
        // limit. What is tested is therefore the depth: text that looks like nested stored types
        // must be passed over as plain text under an unknown key.
        QTest::newRow("30,000 levels of @Variant( under an unknown key")
            << text << "login = me\nx = " + QByteArray("@Variant(").repeated(30000) + "\n"
            << Environment{}
            << QStringList{"http://www.kvilon.ru", "me",      "",       "", "default",
                           "file:login",           "default", "default"}
            << QString() << QStringList{"FILE, ключ x: такой настройки нет"};
        // Refused as it stands; the row does not accept "me" taken out of the brackets.
        QTest::newRow("a stored Qt type as the login")
            << text << QByteArray("login = @ByteArray(me)\n") << Environment{} << QStringList{}
            << QStringLiteral("FILE, ключ login: значение вида @Тип(...) не поддерживается")
            << QStringList{};
        // As with the tab, a stored type in the file does no harm when the environment supplies
        // that key.
        QTest::newRow("a stored Qt type hidden by the environment")
            << text << QByteArray("login = @Variant(\\0)\n") << Environment{{"KVILON_LOGIN", "me"}}
            << QStringList{"http://www.kvilon.ru", "me",      "",       "", "default",
                           "env:KVILON_LOGIN",     "default", "default"}
            << QString() << QStringList{};
        // The first byte would open a three-byte UTF-8 sequence, but the next one is no
        // continuation byte. The whole file is refused, so the message names the file and no key.
        QTest::newRow("a file in Windows-1251")
            << text << QByteArray("login = \xE8\xE2\xE0\xED\n") << Environment{} << QStringList{}
            << QStringLiteral("FILE: файл настроек записан не в кодировке UTF-8") << QStringList{};
        // The text is 11 bytes and the filler 1,048,576, so the file is 11 bytes over the limit.
        // The filler is one long comment, which leaves the size as the only reason to refuse.
        QTest::newRow("a file longer than 1 MiB")
            << text << QByteArray("login = me\n") + QByteArray(1024 * 1024, ';') << Environment{}
            << QStringList{} << QStringLiteral("FILE: файл настроек больше 1 МиБ") << QStringList{};
        // An unreadable file is an error, whereas a missing one is normal and gives the defaults.
        QTest::newRow("unreadable file")
            << int(FileKind::Directory) << QByteArray() << Environment{} << QStringList{}
            << QStringLiteral("FILE: файл настроек не читается") << QStringList{};
    }
    void sources() {
        QFETCH(int, fileKind);
        QFETCH(QByteArray, fileText);
        QFETCH(Environment, environment);
        QFETCH(QStringList, expected);
        QFETCH(QString, refusal);
        QFETCH(QStringList, notes);

        // Must exist before the path is asked for, because the path follows the configuration
        // folder in force at that moment.
        ConfigHome home;
        const QString path = settings::settingsFilePath();
        // The folder is made for each row, so in the missing-file rows it is the file alone that
        // is absent.
        QVERIFY(QDir().mkpath(home.folder()));
        if (FileKind(fileKind) == FileKind::Text) {
            // The file object lives in this block only; leaving it writes out the buffered bytes
            // and closes the file before readSettings opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileText);
        } else if (FileKind(fileKind) == FileKind::Directory) {
            QVERIFY(QDir().mkpath(path));
        }
        // Messages show the path as the system writes it (backslashes on Windows).
        refusal.replace(QStringLiteral("FILE"), QDir::toNativeSeparators(path));
        for (QString& note : notes)
            note.replace(QStringLiteral("FILE"), QDir::toNativeSeparators(path));

        settings::SettingsInput input;
        input.filePath = path;
        input.environment = lookupIn(environment);
        // A row passes in just one of two ways: accepted with an empty refusal, or refused with a
        // message that starts with the expected text. Each branch first checks that it is the
        // right one for the row.
        try {
            const settings::SourcedSettings sourced = settings::readSettings(input);
            QVERIFY2(refusal.isEmpty(), "the settings were accepted");
            const Settings& s = sourced.settings;
            const QStringList read{s.serviceBaseAddress,
                                   s.accountLogin,
                                   s.passwordDigest,
                                   s.digestPageAddress,
                                   originText(sourced.serviceBaseAddress),
                                   originText(sourced.accountLogin),
                                   originText(sourced.passwordDigest),
                                   originText(sourced.digestPageAddress)};
            QCOMPARE(read, expected);
            // An empty file counts as found, so this depends on the file kind and not on the
            // contents.
            QCOMPARE(sourced.fileFound, FileKind(fileKind) != FileKind::Missing);
            // The counts are compared first, which keeps the index below within range and catches
            // an extra note as well as a lost one.
            QCOMPARE(sourced.notes.size(), notes.size());
            for (qsizetype i = 0; i < notes.size(); ++i)
                QVERIFY2(sourced.notes[i].startsWith(notes[i]), qPrintable(sourced.notes[i]));
        } catch (const settings::ESettingsError& failure) {
            QVERIFY2(!refusal.isEmpty(), qPrintable(failure.message()));
            QVERIFY2(failure.message().startsWith(refusal), qPrintable(failure.message()));
        }
    }

    // The example that goes with the package reads as no settings at all, and each of its
    // settings is accepted once its ";" is removed.
    void exampleFile() {
        settings::SettingsInput input;
        // The path comes from a macro supplied by the build, so the file tested is the example
        // itself and not a copy of its text.
        input.filePath = QStringLiteral(KVILON_EXAMPLE_SETTINGS);
        const settings::SourcedSettings commented = settings::readSettings(input);
        QVERIFY(commented.fileFound);
        QCOMPARE(commented.settings.serviceBaseAddress, Settings{}.serviceBaseAddress);
        QCOMPARE(commented.accountLogin.origin, settings::SettingOrigin::Default);
        QCOMPARE(commented.digestPageAddress.origin, settings::SettingOrigin::Default);
        QCOMPARE(commented.notes.size(), 1); // the login is not set

        QFile example(input.filePath);
        QVERIFY(example.open(QIODevice::ReadOnly));
        QByteArray text = example.readAll();
        // The line break in the pattern ties each match to the start of a line, and the setting's
        // name must follow the ";" directly. A setting missing from the example, or spelt
        // otherwise, stays commented out and fails one of the origin checks below.
        text.replace("\n;service_url", "\nservice_url")
            .replace("\n;login", "\nlogin")
            .replace("\n;digest_url", "\ndigest_url");
        QTemporaryDir folder;
        input.filePath = folder.filePath(QStringLiteral("kvilon-agent.conf"));
        QFile uncommented(input.filePath);
        QVERIFY(uncommented.open(QIODevice::WriteOnly));
        uncommented.write(text);
        // Closing writes out the buffered text; without it readSettings could find an empty or
        // partial file.
        uncommented.close();
        const settings::SourcedSettings sourced = settings::readSettings(input);
        QCOMPARE(sourced.serviceBaseAddress.origin, settings::SettingOrigin::File);
        QCOMPARE(sourced.accountLogin.origin, settings::SettingOrigin::File);
        QCOMPARE(sourced.digestPageAddress.origin, settings::SettingOrigin::File);
        QCOMPARE(sourced.settings.accountLogin, QStringLiteral("your-login"));
        // With the login now set there is nothing left to remark on, which also shows that the
        // example contains no unknown key.
        QVERIFY(sourced.notes.isEmpty());
    }

    void accepted_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const char* variable, const QString& value,
                            const QString& expected) {
            QTest::newRow(name) << QString::fromLatin1(variable) << value << expected;
        };
        // For values that must come back unchanged; row itself is called directly where reading
        // alters the value.
        const auto same = [&](const char* name, const char* variable, const QString& value) {
            row(name, variable, value, value);
        };
        same("service on a port", "KVILON_SERVICE_URL", "http://127.0.0.1:8080");
        // The upper bound itself is allowed; the refusals test the other side with 65536 and 0.
        same("service on the highest port", "KVILON_SERVICE_URL", "http://127.0.0.1:65535");
        // The scheme is matched without regard to case, but the address is kept as written and not
        // normalised.
        same("service, upper-case scheme", "KVILON_SERVICE_URL", "HTTP://Kvilon.example");
        same("service with a path", "KVILON_SERVICE_URL", "http://kvilon.example/agent");
        same("Cyrillic login", "KVILON_LOGIN", "пользователь");
        same("digest", "KVILON_PASSWORD_MD5", kDigest);
        row("digest upper case is lower-cased", "KVILON_PASSWORD_MD5", kDigest.toUpper(), kDigest);
        // Empty is allowed for the digest and, below, for the digest page, where it means not set.
        // The service address has no such meaning and is refused when empty.
        same("empty digest", "KVILON_PASSWORD_MD5", "");
        same("digest page", "KVILON_DIGEST_URL", "http://digest.example/");
        same("digest page with a query and port", "KVILON_DIGEST_URL",
             "http://d.example:8080/?a=1");
        same("empty digest page", "KVILON_DIGEST_URL", "");
    }
    void accepted() {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        settings::SettingsInput input;
        // A single variable and no file, so the other three settings keep their defaults and
        // cannot cause a refusal.
        input.environment = lookupIn({{variable, value}});
        QCOMPARE(settingOf(settings::readSettings(input).settings, variable), expected);
    }

    // Each refusal names the variable and never shows the value it was given; the same values
    // from the file name the file and its key.
    void refused_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        const auto row = [](const char* name, const char* variable, const QString& value) {
            QTest::newRow(name) << QString::fromLatin1(variable) << value;
        };
        row("service not http", "KVILON_SERVICE_URL", "https://kvilon.example");
        row("service empty", "KVILON_SERVICE_URL", "");
        // The service address may have a path but no trailing slash, while the digest page is
        // accepted with one.
        row("service ends in /", "KVILON_SERVICE_URL", "http://kvilon.example/");
        // Control characters are refused before the value can reach a request, where a line break
        // would begin a header line of its own.
        row("service with CR LF", "KVILON_SERVICE_URL", "http://a\r\nX-Evil: 1");
        row("service port too high", "KVILON_SERVICE_URL", "http://127.0.0.1:99999");
        row("service port zero", "KVILON_SERVICE_URL", "http://127.0.0.1:0");
        // The last character is the letter o, so the port has to be a number from end to end and
        // not merely start as one.
        row("service port not a number", "KVILON_SERVICE_URL", "http://127.0.0.1:8o");
        row("service without host", "KVILON_SERVICE_URL", "http://");
        row("service with only a port", "KVILON_SERVICE_URL", "http://:8080");
        row("service with a user name", "KVILON_SERVICE_URL", "http://me@kvilon.example");
        row("service with a query", "KVILON_SERVICE_URL", "http://kvilon.example?x=1");
        row("service with a fragment", "KVILON_SERVICE_URL", "http://kvilon.example#top");
        row("service with a space in the host", "KVILON_SERVICE_URL", "http://kvilon example");
        row("login with LF", "KVILON_LOGIN", "me\nHost: other");
        row("login with tab", "KVILON_LOGIN", "me\tyou");
        row("login with DEL", "KVILON_LOGIN", "me\x7f");
        // Cyrillic letters are accepted in a login and these two characters are not: the limit is
        // the Windows-1251 character set, not ASCII.
        row("login outside Windows-1251", "KVILON_LOGIN", QStringLiteral("me日本"));
        row("service with a non-ASCII host", "KVILON_SERVICE_URL",
            QStringLiteral("http://пример.рф"));
        row("digest page with a non-ASCII host", "KVILON_DIGEST_URL",
            QStringLiteral("http://пример.рф:8080/md5"));
        // 31 digits here and 33 in the next row enclose the one length that is allowed.
        row("digest too short", "KVILON_PASSWORD_MD5", kDigest.left(31));
        row("digest too long", "KVILON_PASSWORD_MD5", kDigest + "0");
        row("digest not hex", "KVILON_PASSWORD_MD5", QString(32, 'g'));
        row("digest with CR", "KVILON_PASSWORD_MD5", kDigest.left(31) + "\r");
        // The digest itself is right; the row shows that surrounding spaces are refused and not
        // trimmed.
        row("digest with spaces", "KVILON_PASSWORD_MD5", " " + kDigest);
        row("digest page not http", "KVILON_DIGEST_URL", "ftp://digest.example/");
        row("digest page with NUL-like control", "KVILON_DIGEST_URL", "http://d\x01/");
        // The first number past the highest port, so a check that is off by one shows up here.
        row("digest page port too high", "KVILON_DIGEST_URL", "http://d.example:65536/");
        // Three slashes leave the host empty, although a path follows.
        row("digest page without host", "KVILON_DIGEST_URL", "http:///md5");
    }
    // Each value is tried twice, first from the environment and then from a file, to show that the
    // same check applies to both and that only the named source differs.
    void refused() {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        settings::SettingsInput input;
        input.environment = lookupIn({{variable, value}});
        // The last argument asks for the stricter check on secrets, so that not even the beginning
        // of a digest is shown.
        checkRefusal(input, variable + ": ", value, variable == "KVILON_PASSWORD_MD5");

        // The digest has no key in the file; every other value is refused there too.
        if (variable == "KVILON_PASSWORD_MD5")
            return;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kvilon-agent.conf"));
        const QString key = variable == "KVILON_SERVICE_URL" ? QStringLiteral("service_url")
                            : variable == "KVILON_LOGIN"     ? QStringLiteral("login")
                                                             : QStringLiteral("digest_url");
        // Written as QSettings writes it, so that control characters survive as escapes.
        {
            // QSettings may hold the value back until it is destroyed, so the block must end
            // before the file is read.
            QSettings writer(path, QSettings::IniFormat);
            writer.setValue(key, value);
        }
        settings::SettingsInput fromFile;
        fromFile.filePath = path;
        checkRefusal(fromFile, QDir::toNativeSeparators(path) + ", ключ " + key + ": ", value,
                     false);
    }

    // What the keyring holds goes through the digest's own check only (it never passes the
    // control-character check the other sources have), so that check alone must refuse
    // anything but 32 hex digits: a line break after them too.
    void keyringDigestIsChecked_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected"); // empty: refused
        // An empty expected value marks a refusal. That leaves no way to write "accepted as
        // empty", and none is needed, because an empty stored digest is itself refused.
        const auto row = [](const char* name, const QString& stored, const QString& expected) {
            QTest::newRow(name) << stored << expected;
        };
        row("digest", kDigest, kDigest);
        row("upper case is lower-cased", kDigest.toUpper(), kDigest);
        row("mixed case", QStringLiteral("5F4dcc3B5aa765d61d8327deb882cf99"), kDigest);
        row("digits only", QString(32, '0'), QString(32, '0'));
        // Many pattern engines let "$" match just before a final line feed, so a pattern ending
        // that way would let this value through.
        row("line feed after the digest", kDigest + "\n", {});
        row("CR LF after the digest", kDigest + "\r\n", {});
        row("NUL after the digest", kDigest + QChar(0), {});
        row("line feed in place of the last digit", kDigest.left(31) + "\n", {});
        row("31 digits", kDigest.left(31), {});
        row("33 digits", kDigest + "0", {});
        // Differs from the environment, where an empty digest is accepted: a keyring entry that
        // exists must hold a real digest.
        row("empty", QString(), {});
        row("letter after f", kDigest.left(31) + "g", {});
        // QChar counts these as digits, and the Arabic-Indic ones below too, so a check built on
        // isDigit() would accept them. The comparison has to be with ASCII characters.
        row("full-width digits", QString(32, QChar(0xFF10)), {});
        row("full-width letter", kDigest.left(31) + QChar(0xFF21), {});
        row("Arabic-Indic digits", QString(32, QChar(0x0660)), {});
        // Looks the same as the Latin letter on the screen but is another character, so it is no
        // hex digit.
        row("Cyrillic letter a", kDigest.left(31) + QChar(0x0430), {});
    }
    void keyringDigestIsChecked() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // A keyring that returns the row's text for whatever login is asked, unchanged and
        // unchecked, so the refusal has to come from keyringDigest. Storing does nothing, and
        // forgetting reports that nothing was removed.
        class OneDigest final : public settings::PasswordKeyring {
        public:
            explicit OneDigest(QString digest) : digest_(std::move(digest)) {}
            std::optional<QString> readDigest(const QString&) override { return digest_; }
            void storeDigest(const QString&, const QString&) override {}
            bool forgetDigest(const QString&) override { return false; }

        private:
            QString digest_;
        } keyring(stored);
        QString note;
        try {
            const auto digest = settings::keyringDigest(keyring, QStringLiteral("me"), note);
            QVERIFY2(!expected.isEmpty(), "the stored digest was accepted");
            // The result is compared with the lower-case form, so an upper-case entry must come
            // back converted and not just be accepted.
            QCOMPARE(digest, std::optional<QString>(expected));
        } catch (const settings::ESettingsError& failure) {
            QVERIFY2(expected.isEmpty(), qPrintable(failure.message()));
            // The end of the message is compared, because the beginning says where the digest came
            // from. The same explanation is required for each kind of bad entry.
            QVERIFY2(failure.message().endsWith(
                         QStringLiteral("нужен MD5 пароля: 32 шестнадцатеричные цифры")),
                     qPrintable(failure.message()));
        }
    }

    // The client looks up ASCII names only; the refusal says how to write the name.
    void internationalHostGetsItsAsciiForm() {
        settings::SettingsInput input;
        input.environment =
            lookupIn({{"KVILON_DIGEST_URL", QStringLiteral("http://пример.рф/md5")}});
        try {
            settings::readSettings(input);
            QFAIL("the address was accepted");
        } catch (const settings::ESettingsError& failure) {
            // The whole message is compared, since the converted name in it is what the user will
            // copy.
            QCOMPARE(failure.message(),
                     QStringLiteral("KVILON_DIGEST_URL: имя сервера нужно записать латиницей, в "
                                    "виде xn--e1afmkfd.xn--p1ai"));
        }
        // Closes the circle: the ASCII name that the message proposes passes the check when it is
        // used. An empty string from settingProblem means that there is nothing to object to.
        QCOMPARE(settings::settingProblem(settings::SettingKey::ServiceAddress,
                                          QStringLiteral("http://xn--e1afmkfd.xn--p1ai")),
                 QString());
    }

private:
    // Reads the settings and expects an ESettingsError that names its source and keeps the value
    // to itself. A failed check returns from this function and not from its caller, so refused()
    // goes on to the file even after a failure with the environment.
    static void checkRefusal(const settings::SettingsInput& input, const QString& where,
                             const QString& value, bool secret) {
        try {
            settings::readSettings(input);
            QFAIL("the value was accepted");
        } catch (const settings::ESettingsError& failure) {
            QVERIFY2(failure.message().startsWith(where), qPrintable(failure.message()));
            // The source's name is cut off before the search, because a path or key could happen
            // to contain the value and would then look like a leak.
            const QString what = failure.message().mid(where.size());
            // An empty string is contained in any text, so the search would always fail for the
            // empty service address.
            if (!value.isEmpty())
                QVERIFY2(!what.contains(value), qPrintable(failure.message()));
            // Looks through the whole message for the first eight characters, so a digest that is
            // shortened for display is caught too.
            if (secret)
                QVERIFY(!failure.message().contains(value.left(8)));
        }
    }
};

// No application object is created: the tests work on strings, files and the environment, and the
// settings must be readable without one.
QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
