// The set-up tool: its checks (the agent's own rules plus a login and the password twice), the
// settings file it writes (comments and untouched lines kept, overridden values left alone, no
// digest), and its window driven as a user would, against a keyring that answers, one that
// refuses and one that waits out its limit: a save pressed while the keyring is being asked, the
// window after a save, reports that say only what happened, and two windows saving at once.
#include "AccountSetupDialog.h"
#include "KeyringWords.h"
#include "PasswordDigest.h"
#include "PasswordKeyring.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#ifndef Q_OS_WIN
#include "FileSizeLimit.h"
#endif

namespace {

using Environment = QMap<QString, QString>;

// Makes an input that sees only the given file and map, so the variables of the machine running
// the tests cannot change a result. A name missing from the map counts as not set, while one
// mapped to an empty string counts as set and empty; the rows with an empty KVILON_LOGIN or
// KVILON_DIGEST_URL depend on that difference.
settings::SettingsInput inputFor(const QString& path, const Environment& environment = {}) {
    settings::SettingsInput input;
    input.filePath = path;
    // The map is captured by copy because the function outlives this call: the window keeps asking
    // it long after the caller's temporary map is gone.
    input.environment = [environment](const char* name) -> std::optional<QString> {
        const auto found = environment.find(QString::fromLatin1(name));
        if (found == environment.end())
            return std::nullopt;
        return *found;
    };
    return input;
}

// A keyring in memory; `refusal` makes every call fail as a keyring that did not answer does,
// after `delay`.
class MemoryKeyring final : public settings::PasswordKeyring {
public:
    // A refusal is thrown from wait() before the map is looked at, so "did not answer" and "no
    // password for this login" reach the caller in different ways: an exception and nullopt.
    std::optional<QString> readDigest(const QString& login) override {
        wait();
        if (stored.contains(login))
            return stored.value(login);
        return std::nullopt;
    }
    // The wait comes before the insert, so a refused call leaves `stored` as it was and a later
    // retry can be told from the first attempt.
    void storeDigest(const QString& login, const QString& digest) override {
        wait();
        stored.insert(login, digest);
    }
    // Goes straight to the map, without the delay or the refusal, and returns true only when there
    // was an entry to remove.
    bool forgetDigest(const QString& login) override { return stored.remove(login) > 0; }

    // Digests by login. A test may fill it beforehand or look into it after saveEnded, once the
    // storing call is over.
    QMap<QString, QString> stored;
    // Thrown as the error's text, so a test finds these very words in the window's report. Empty
    // means the keyring works.
    QString refusal;
    unsigned long delayMs = 0;
    // Atomic because a keyring call sets it on its own thread while the test reads it on the
    // window's. Each call that waits overwrites it, so it tells about the latest one only.
    std::atomic<bool> calledOffTheWindowThread = false;

private:
    // The thread is noted first, so the flag is right even for a call that then fails. The sleep
    // precedes the throw, which makes a refusal arrive late, as one from a keyring that ran into
    // its time limit would.
    void wait() {
        calledOffTheWindowThread = QThread::currentThread() != qApp->thread();
        QThread::msleep(delayMs);
        if (!refusal.isEmpty())
            throw settings::EKeyringError(refusal);
    }
};

QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// QVERIFY leaves only this helper when it fails: the failure is recorded, but the calling test
// runs on. The bytes are on disk on return, since the QFile closes as it goes out of scope.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Finds a field by the name a screen reader would speak, compared whole, so "Пароль" does not pick
// up "Пароль ещё раз". The tests use the result unchecked: renaming a field in the window means
// renaming it here as well.
QLineEdit* field(QWidget& window, const char* accessibleName) {
    for (QLineEdit* edit : window.findChildren<QLineEdit*>())
        if (edit->accessibleName() == QString::fromUtf8(accessibleName))
            return edit;
    return nullptr;
}

// A hidden label counts as no problem, whatever text it still holds. isHidden() is used because
// isVisible() would also be false for a label in a window that was never shown. "<no label>" keeps
// a renamed label from passing as "no problem".
QString problemShown(QWidget& window, const char* fieldName) {
    const QString name = QStringLiteral("Ошибка в поле «%1»").arg(QString::fromUtf8(fieldName));
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->accessibleName() == name)
            return label->isHidden() ? QString() : label->text();
    return QStringLiteral("<no label>");
}

// Unlike problemShown, returns the text even of a hidden label.
QString labelText(QWidget& window, const QString& accessibleName) {
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->accessibleName() == accessibleName)
            return label->text();
    return QStringLiteral("<no label>");
}

QPushButton* button(QWidget& window, const char* name) {
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->accessibleName() == QString::fromUtf8(name))
            return b;
    return nullptr;
}

} // namespace

// Every window test works in its own temporary folder with its own in-memory keyrings, and sets up
// a spy on saveEnded before pressing the button. Some saves end inside the click and others only
// once the event loop turns, so a test either checks the spy at once, waits for it, or allows for
// both.
class TestAccountSetup : public QObject {
    Q_OBJECT

private slots:
    // Each row: the edits, the environment, and the problem expected per field (empty: none).
    void checks_data() {
        QTest::addColumn<QStringList>("edits"); // service, login, digest page, password, again
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QStringList>("problems"); // the start of each field's problem
        const QString ok = "http://127.0.0.1:8080";
        QTest::newRow("all good") << QStringList{ok, "me", "", "pw", "pw"} << Environment{}
                                  << QStringList{"", "", "", ""};
        QTest::newRow("passwords empty: kept") << QStringList{ok, "me", "http://d.example/", "", ""}
                                               << Environment{} << QStringList{"", "", "", ""};
        // Three rules broken at once, by a trailing slash, a tab and a wrong scheme: each must be
        // reported beside its own field, not just the first one found.
        QTest::newRow("start-up's rules, each beside its field")
            << QStringList{"http://x/", "a\tb", "ftp://d", "pw", "pw"} << Environment{}
            << QStringList{"адрес не должен оканчиваться", "значение содержит управляющий",
                           "адрес должен начинаться", ""};
        // The message shows the ASCII form the user has to type: "пример.рф" is
        // "xn--e1afmkfd.xn--p1ai". The login fails for a different reason, its last two characters
        // having no place in Windows-1251.
        QTest::newRow("international host and a login outside Windows-1251")
            << QStringList{"http://пример.рф", "me日本", "", "", ""} << Environment{}
            << QStringList{"имя сервера нужно записать латиницей, в виде xn--e1afmkfd.xn--p1ai",
                           "в логине есть знак, которого нет в кодировке Windows-1251", "", ""};
        QTest::newRow("no login") << QStringList{ok, "", "", "", ""} << Environment{}
                                  << QStringList{"", "впишите логин", "", ""};
        // The two differ only in case, so the comparison must be exact.
        QTest::newRow("passwords differ") << QStringList{ok, "me", "", "pw", "pW"} << Environment{}
                                          << QStringList{"", "", "", "пароли в двух полях не"};
        // Both fields hold the same text, so the mismatch rule stays silent and only the encoding
        // rule can answer.
        QTest::newRow("password outside Windows-1251")
            << QStringList{ok, "me", "", "日本", "日本"} << Environment{}
            << QStringList{"", "", "", "в пароле есть знак"};
        // Every edit here would fail by itself, "x" against "y" included, yet nothing is reported:
        // all four values come from the environment. KVILON_DIGEST_URL is set to an empty string,
        // which overrides as well as any other value.
        QTest::newRow("overridden values are not the tool's to check")
            << QStringList{"bad", "", "bad", "x", "y"}
            << Environment{{"KVILON_SERVICE_URL", "http://e.example"},
                           {"KVILON_LOGIN", "env"},
                           {"KVILON_DIGEST_URL", ""},
                           {"KVILON_PASSWORD_MD5", QString(32, 'a')}}
            << QStringList{"", "", "", ""};
        // The login field is empty, but the login in effect is "env", so there is a name to store
        // the password under and neither field has a problem.
        QTest::newRow("password under an overridden login")
            << QStringList{ok, "", "", "pw", "pw"} << Environment{{"KVILON_LOGIN", "env"}}
            << QStringList{"", "", "", ""};
        // The login is overridden and so not reported itself, but it leaves the password with no
        // name to be stored under. The problem therefore appears at the password.
        QTest::newRow("password under an empty overridden login")
            << QStringList{ok, "", "", "pw", "pw"} << Environment{{"KVILON_LOGIN", ""}}
            << QStringList{"", "", "", "пароль хранится под логином"};
    }
    void checks() {
        QFETCH(QStringList, edits);
        QFETCH(Environment, environment);
        QFETCH(QStringList, problems);
        // The reading carries both the values and where each came from, which is how the check
        // knows what is overridden.
        const settings::SettingsReading current =
            settings::readEachSetting(inputFor({}, environment));
        const AccountProblems found =
            checkAccountEdits({edits[0], edits[1], edits[2], edits[3], edits[4]}, current);
        // The order must match the "problems" column: service, login, digest page, password.
        const QStringList got{found.serviceAddress, found.login, found.digestPageAddress,
                              found.password};
        // Five edits but four problems, as the two password fields share one.
        for (int i = 0; i < 4; ++i) {
            // An empty expectation needs its own branch: every string starts with an empty one, so
            // startsWith would accept any unexpected problem.
            if (problems[i].isEmpty())
                QVERIFY2(got[i].isEmpty(), qPrintable(QString::number(i) + ": " + got[i]));
            else
                QVERIFY2(got[i].startsWith(problems[i]),
                         qPrintable(QString::number(i) + ": " + got[i]));
        }
        // The joined string is empty only when the row expects no problem at all, so any() is
        // checked against all four fields together.
        QCOMPARE(found.any(), !problems.join("").isEmpty());
    }

    // What "Сохранить" writes: only values that change, never an overridden one, never the digest.
    void fileEdits_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QStringList>("edits"); // service, login, digest page
        QTest::addColumn<QByteArray>("after");
        // The note "; was" shows whether the login line was touched: a rewritten line loses its
        // trailing comment, a line left alone keeps it.
        const QByteArray commented =
            "; mine\nlogin = old ; was\n\n# page\ndigest_url = http://d.example/\n";
        // The address equals the default and the page is empty, as it is without a file, so only
        // the login differs from what is in effect and gets a line.
        QTest::newRow("new file, defaults not written")
            << QByteArray() << Environment{} << QStringList{"http://www.kvilon.ru", "me", ""}
            << QByteArray("login = me\n");
        QTest::newRow("comments and untouched lines kept")
            << commented << Environment{}
            << QStringList{"http://www.kvilon.ru", "new", "http://d.example/"}
            << QByteArray("; mine\nlogin = new\n\n# page\ndigest_url = http://d.example/\n");
        // The file has no service_url line and gets none, since the address typed is the default
        // already in effect.
        QTest::newRow("nothing changed: nothing written")
            << commented << Environment{}
            << QStringList{"http://www.kvilon.ru", "old", "http://d.example/"} << commented;
        // The key stays with an empty value instead of its line being removed. The login line did
        // not change and keeps its note.
        QTest::newRow("a cleared page is written empty")
            << commented << Environment{} << QStringList{"http://www.kvilon.ru", "old", ""}
            << QByteArray("; mine\nlogin = old ; was\n\n# page\ndigest_url =\n");
        // The login and the address typed equal the environment's and differ from the file's.
        // Neither may leak into the file: login stays "old", no service_url line appears, and only
        // the page changes.
        QTest::newRow("overridden values untouched")
            << commented
            << Environment{{"KVILON_LOGIN", "env"}, {"KVILON_SERVICE_URL", "http://e.example"}}
            << QStringList{"http://e.example", "env", "http://p.example/"}
            << QByteArray("; mine\nlogin = old ; was\n\n# page\ndigest_url = http://p.example/\n");
    }
    void fileEdits() {
        QFETCH(QByteArray, before);
        QFETCH(Environment, environment);
        QFETCH(QStringList, edits);
        QFETCH(QByteArray, after);
        QTemporaryDir folder;
        const QString path = folder.filePath("kvilon-agent.conf");
        // An empty "before" means no file at all, so that row also covers creating one.
        if (!before.isEmpty())
            writeFile(path, before);
        const settings::SettingsInput input = inputFor(path, environment);
        // Each row passes a matching password, and the exact comparison below would show it, or
        // its digest, if either became an edit.
        const QList<settings::SettingsEdit> lines = settingsFileEdits(
            {edits[0], edits[1], edits[2], "secret", "secret"}, settings::readEachSetting(input));
        if (!lines.isEmpty())
            settings::writeSettingsFile(path, lines);
        QCOMPARE(fileText(path),
                 before.isEmpty() && lines.isEmpty() ? QByteArray("<none>") : after);
    }

    // The window as a user drives it: fields filled from the current settings, a refused value
    // shown beside its field with nothing written, then a good save that writes the file, stores
    // the digest under the login off the window's thread and says where everything went.
    void windowSavesFileAndPassword() {
        QTemporaryDir folder;
        const QString path = folder.filePath("conf/kvilon-agent.conf");
        QVERIFY(QDir().mkpath(folder.filePath("conf")));
        writeFile(path, "; kept\nservice_url = http://127.0.0.1:8080\n");
        // The window takes two keyrings: the first answers whether a password is stored, the
        // second does the storing. Separate objects let the test see that the digest went to the
        // second.
        MemoryKeyring reader, writer;
        AccountSetupDialog window(inputFor(path, {{"KVILON_DIGEST_URL", "http://d.example/"}}),
                                  reader, writer);
        window.show();
        QSignalSpy answered(&window, &AccountSetupDialog::keyringAnswered);
        QSignalSpy ended(&window, &AccountSetupDialog::saveEnded);

        QCOMPARE(field(window, "Адрес сервиса")->text(), QStringLiteral("http://127.0.0.1:8080"));
        // The page's address comes from the environment, so editing it here would have no effect;
        // the login is not set there and stays editable.
        QVERIFY(field(window, "Адрес страницы MD5")->isReadOnly());
        QVERIFY(!field(window, "Логин")->isReadOnly());
        // Anything that can take the keyboard focus must have a name for a screen reader. The
        // helpers above find the fields and buttons by the same names.
        for (QWidget* control : window.findChildren<QWidget*>())
            if (control->focusPolicy() != Qt::NoFocus)
                QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());

        field(window, "Логин")->setText("иван");
        field(window, "Пароль")->setText("пароль");
        field(window, "Пароль ещё раз")->setText("пароли");
        QTest::mouseClick(button(window, "Сохранить"), Qt::LeftButton);
        // A refused check ends the save inside the click, with no keyring call, so the signal is
        // already there without waiting.
        QCOMPARE(ended.size(), 1);
        QVERIFY(problemShown(window, "Пароль").startsWith("пароли в двух полях не совпадают"));
        QVERIFY(window.report().startsWith("Ничего не сохранено"));
        // The login was valid, yet it was not written either: one bad field holds back the whole
        // save.
        QCOMPARE(fileText(path), QByteArray("; kept\nservice_url = http://127.0.0.1:8080\n"));

        field(window, "Пароль ещё раз")->setText("пароль");
        // Return in a field must start a save just as the button does.
        QTest::keyClick(field(window, "Пароль ещё раз"), Qt::Key_Return);
        // wait() counts only signals sent after it is called. That is enough here, as storing the
        // password runs on another thread and cannot finish within the key press.
        QVERIFY(ended.wait(10000));
        QCOMPARE(problemShown(window, "Пароль"), QString());
        // The file had no login line, so one is added after the last key; the comment and the
        // address stay as they were.
        QCOMPARE(fileText(path),
                 QByteArray("; kept\nservice_url = http://127.0.0.1:8080\nlogin = иван\n"));
        QCOMPARE(writer.stored.value("иван"), settings::passwordDigestOf("пароль"));
        QVERIFY(writer.calledOffTheWindowThread);
        // After the path the report lists the keys it wrote, here login alone.
        QVERIFY2(window.report().contains(QDir::toNativeSeparators(path) + ": login"),
                 qPrintable(window.report()));
        // The entry as the store lists it ("служба kvilon-agent, ключ иван" in a desktop keyring,
        // "kvilon-agent:иван" in Windows' Credential Manager).
        QVERIFY2(window.report().contains(settings::keyringEntry(QStringLiteral("иван"))),
                 qPrintable(window.report()));
        QVERIFY(window.report().contains("при следующем запуске"));
        // The digest is what the agent uses in place of the password, so it must appear neither in
        // the report nor, as checked below, in the file.
        QVERIFY(!window.report().contains(settings::passwordDigestOf("пароль")));
        QVERIFY(field(window, "Пароль")->text().isEmpty());
        QVERIFY(!fileText(path).contains(settings::passwordDigestOf("пароль").toLatin1()));
        Q_UNUSED(answered);
    }

    // A keyring that does not answer: the file is still saved, the window keeps turning while it
    // waits, and the failure is said in the window.
    void keyringFailureStillSavesTheFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath("kvilon-agent.conf");
        MemoryKeyring reader, writer;
        writer.refusal = QStringLiteral("связка ключей рабочего стола не ответила за 30 с");
        // Long enough for the checks right after the click to find the save still running.
        writer.delayMs = 300;
        AccountSetupDialog window(inputFor(path), reader, writer);
        window.show();
        QSignalSpy ended(&window, &AccountSetupDialog::saveEnded);
        field(window, "Логин")->setText("me");
        field(window, "Пароль")->setText("pw");
        field(window, "Пароль ещё раз")->setText("pw");
        QTest::mouseClick(button(window, "Сохранить"), Qt::LeftButton);
        // The click has returned while the keyring is still being waited for, so the window's
        // thread is free. The disabled button prevents a second save from starting meanwhile.
        QVERIFY(window.busy());
        QVERIFY(!button(window, "Сохранить")->isEnabled());
        QVERIFY(ended.wait(10000));
        QVERIFY(!window.busy());
        // The file and the keyring are saved independently: the login lands although the password
        // does not.
        QCOMPARE(fileText(path), QByteArray("login = me\n"));
        QVERIFY2(window.report().contains("Пароль не сохранён: связка ключей рабочего стола не "
                                          "ответила за 30 с."),
                 qPrintable(window.report()));
        QVERIFY(button(window, "Сохранить")->isEnabled());
    }

    // A settings file the agent refuses to read is shown and never overwritten.
    void unreadableFileIsNotOverwritten() {
        QTemporaryDir folder;
        const QString path = folder.filePath("kvilon-agent.conf");
        writeFile(path, "login = \xE8\xE2\n");
        MemoryKeyring reader, writer;
        AccountSetupDialog window(inputFor(path), reader, writer);
        QSignalSpy ended(&window, &AccountSetupDialog::saveEnded);
        // The report is there as soon as the window is built, before it is shown or any event is
        // handled.
        QVERIFY(window.report().contains("не в кодировке UTF-8"));
        field(window, "Логин")->setText("me");
        QTest::mouseClick(button(window, "Сохранить"), Qt::LeftButton);
        // The save ends within the click, and the bytes compared below are the ones the file
        // started with.
        QCOMPARE(ended.size(), 1);
        QVERIFY(window.report().startsWith("Файл настроек не записан"));
        QCOMPARE(fileText(path), QByteArray("login = \xE8\xE2\n"));
    }
    // "Сохранить" pressed while the start-up keyring question still runs waits for its answer,
    // with the window saying so and its controls off, and then saves.
    void saveDuringTheKeyringQuestionWaitsAndSaves() {
        QTemporaryDir folder;
        const QString path = folder.filePath("kvilon-agent.conf");
        writeFile(path, "login = me\n");
        MemoryKeyring reader, writer;
        // Half a second keeps the start-up question open while the click and the checks after it
        // run.
        reader.delayMs = 500;
        AccountSetupDialog window(inputFor(path), reader, writer);
        window.show();
        QSignalSpy answered(&window, &AccountSetupDialog::keyringAnswered);
        QSignalSpy ended(&window, &AccountSetupDialog::saveEnded);
        field(window, "Логин")->setText("you");
        QTest::mouseClick(button(window, "Сохранить"), Qt::LeftButton);
        // These checks must come before anything turns the event loop, or the answer could arrive
        // and the save go on.
        QCOMPARE(answered.size(), 0);
        QCOMPARE(ended.size(), 0);
        QVERIFY(window.busy());
        QVERIFY(!button(window, "Сохранить")->isEnabled());
        QVERIFY2(window.report().startsWith("Жду ответа " + settings::keyringWords().genitive),
                 qPrintable(window.report()));
        QCOMPARE(fileText(path), QByteArray("login = me\n"));
        QVERIFY(ended.wait(10000));
        // The start-up question has been answered exactly once by now: the save went on after that
        // answer, not in place of it.
        QCOMPARE(answered.size(), 1);
        QCOMPARE(fileText(path), QByteArray("login = you\n"));
        QVERIFY2(window.report().startsWith("Записано в файл настроек"),
                 qPrintable(window.report()));
        QVERIFY(!window.busy());
        QVERIFY(button(window, "Сохранить")->isEnabled());
    }

    // After a save the window shows what is now in effect: the file exists, each field's value
    // and source are the ones the agent reads, and the password's line is about the new login.
    void afterSavingShowsWhatIsInEffect() {
        QTemporaryDir folder;
        // The "conf" folder does not exist yet; the save has to create it along with the file.
        const QString path = folder.filePath("conf/kvilon-agent.conf");
        MemoryKeyring reader, writer;
        AccountSetupDialog window(inputFor(path), reader, writer);
        window.show();
        QSignalSpy ended(&window, &AccountSetupDialog::saveEnded);
        QVERIFY(labelText(window, "О программе")
                    .contains(QDir::toNativeSeparators(path) + " (его пока нет)"));
        QCOMPARE(labelText(window, "Откуда «Логин»"),
                 QStringLiteral("сейчас: значение по умолчанию"));
        field(window, "Логин")->setText("иван");
        field(window, "Адрес страницы MD5")->setText("http://127.0.0.1:9/");
        QTest::mouseClick(button(window, "Сохранить"), Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        QVERIFY(labelText(window, "О программе").contains(QDir::toNativeSeparators(path)));
        QVERIFY(!labelText(window, "О программе").contains("его пока нет"));
        QCOMPARE(labelText(window, "Откуда «Логин»"),
                 QStringLiteral("сейчас: из файла настроек, ключ login"));
        QCOMPARE(labelText(window, "Откуда «Адрес страницы MD5»"),
                 QStringLiteral("сейчас: из файла настроек, ключ digest_url"));
        // Its value was not changed, so it was not written, and its source must not turn into the
        // file just because a file now exists.
        QCOMPARE(labelText(window, "Откуда «Адрес сервиса»"),
                 QStringLiteral("сейчас: значение по умолчанию"));
        // The source is also the field's accessible description, so a screen reader speaks it with
        // the field; both texts have to change together.
        QCOMPARE(field(window, "Логин")->accessibleDescription(),
                 QStringLiteral("сейчас: из файла настроек, ключ login"));
        // The password's line was about no login at all; it is asked anew for the saved one.
        QSignalSpy answered(&window, &AccountSetupDialog::keyringAnswered);
        QVERIFY(answered.wait(10000));
        // The in-memory reader holds nothing, so the expected answer is "no password", but for the
        // new login.
        QCOMPARE(labelText(window, "Откуда «Пароль»"),
                 QStringLiteral("сейчас: %1 нет пароля для логина иван")
                     .arg(settings::keyringWords().inShort));
    }

    // The report says what happened and nothing else: the agent's next start only when something
    // was written, a failure once, and a password the keyring did not take is kept for another
    // try.
    void reportSaysOnlyWhatHappened_data() {
        QTest::addColumn<QByteArray>(
            "before"); // the file; "<folder>": a file where its folder goes
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal"); // the keyring's, empty when it stores
        QTest::addColumn<QStringList>("report");
        QTest::addColumn<bool>("passwordKept");
        // Belongs only in rows where the file or the keyring took something; with nothing new to
        // read, the agent's next start is not mentioned.
        const QString next = "Запущенный агент прочтёт настройки при следующем запуске.";
        QTest::newRow("nothing changed")
            << QByteArray("login = me\n") << "me"
            << ""
            << ""
            << QStringList{"Файл настроек не менялся: в нём уже эти значения.",
                           "Пароль не менялся."}
            << false;
        // The password alone is reason enough for the line about the next start, even though the
        // file did not change.
        QTest::newRow("only the password")
            << QByteArray("login = me\n") << "me"
            << "pw"
            << ""
            << QStringList{"Файл настроек не менялся: в нём уже эти значения.",
                           "MD5 пароля сохранён STORE (ENTRY); сам пароль нигде не хранится.", next}
            << false;
        QTest::newRow("the file cannot be written")
            << QByteArray("<folder>") << "me"
            << ""
            << ""
            << QStringList{"PATH: файл настроек не записан: не удалось создать папку FOLDER.",
                           "Пароль не менялся."}
            << false;
        // The file was written before the keyring refused, so the agent does have something new to
        // read and the last line stays.
        QTest::newRow("the keyring refuses: the typed password stays")
            << QByteArray("login = me\n") << "you"
            << "pw"
            << "связка ключей заперта"
            << QStringList{"Записано в файл настроек PATH: login.",
                           "Пароль не сохранён: связка ключей заперта.", next}
            << true;
        // Both parts failed, so both failures are reported and the line about the next start is
        // left out.
        QTest::newRow("neither the file nor the keyring")
            << QByteArray("<folder>") << "me"
            << "pw"
            << "связка ключей заперта"
            << QStringList{"PATH: файл настроек не записан: не удалось создать папку FOLDER.",
                           "Пароль не сохранён: связка ключей заперта."}
            << true;
    }
    void reportSaysOnlyWhatHappened() {
        QFETCH(QByteArray, before);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        QFETCH(QStringList, report);
        QFETCH(bool, passwordKept);
        QTemporaryDir folder;
        QString path = folder.filePath("kvilon-agent.conf");
        if (before == "<folder>") {
            // A plain file where the folder should be makes creating the folder fail for any user,
            // root included, which folder permissions would not.
            writeFile(folder.filePath("conf"), "a file, not a folder\n");
            path = folder.filePath("conf/kvilon-agent.conf");
        } else {
            writeFile(path, before);
        }
        MemoryKeyring reader, writer;
        writer.refusal = refusal;
        AccountSetupDialog window(inputFor(path), reader, writer);
        window.show();
        QSignalSpy ended(&window, &AccountSetupDialog::saveEnded);
        field(window, "Логин")->setText(login);
        field(window, "Пароль")->setText(password);
        field(window, "Пароль ещё раз")->setText(password);
        QTest::mouseClick(button(window, "Сохранить"), Qt::LeftButton);
        // Depending on the row, the save ends inside the click or later; waiting without the first
        // check would time out in the former case.
        QVERIFY(!ended.isEmpty() || ended.wait(10000));
        // The paths and the keyring's wording are known only at run time, so the rows hold
        // placeholders. ENTRY can use the login "me" because the one row that contains it saves
        // under that login.
        report.replaceInStrings("PATH", QDir::toNativeSeparators(path));
        report.replaceInStrings("STORE", settings::keyringWords().in);
        report.replaceInStrings("ENTRY", settings::keyringEntry("me"));
        report.replaceInStrings("FOLDER", QDir::toNativeSeparators(folder.filePath("conf")));
        // Compared line by line as a whole, so an extra, missing or reordered line fails the row.
        QCOMPARE(window.report().split('\n'), report);
        QCOMPARE(window.report().count("не записан"), before == "<folder>" ? 1 : 0);
        QCOMPARE(field(window, "Пароль")->text(), passwordKept ? password : QString());
        QCOMPARE(field(window, "Пароль ещё раз")->text(), passwordKept ? password : QString());
        if (!passwordKept)
            return;
        // Pressed again once the keyring takes it, the kept password is stored.
        writer.refusal.clear();
        QTest::mouseClick(button(window, "Сохранить"), Qt::LeftButton);
        // Two signals in all: one from the first save and one from this. In the row where the
        // folder cannot be created the file fails again, yet the password must still be stored.
        QVERIFY(ended.size() == 2 || ended.wait(10000));
        QCOMPARE(writer.stored.value(login), settings::passwordDigestOf(password));
        QVERIFY(field(window, "Пароль")->text().isEmpty());
    }

    // Two windows saving at once, each with its own change: both land, both say so, and the one
    // that saved last shows the other's change too.
    void twoWindowsSavingAtOnceBothLand() {
        QTemporaryDir folder;
        const QString path = folder.filePath("kvilon-agent.conf");
        writeFile(path, "; mine\nlogin = old\n");
        MemoryKeyring reader, writer;
        // Both windows read the file before either saves, so each starts from login "old". The
        // second never touches its login field, and since only changed values are written, it does
        // not put "old" back over the first one's edit.
        AccountSetupDialog first(inputFor(path), reader, writer);
        AccountSetupDialog second(inputFor(path), reader, writer);
        first.show();
        second.show();
        QSignalSpy firstEnded(&first, &AccountSetupDialog::saveEnded);
        QSignalSpy secondEnded(&second, &AccountSetupDialog::saveEnded);
        field(first, "Логин")->setText("иван");
        field(second, "Адрес страницы MD5")->setText("http://127.0.0.1:9/");
        QTest::mouseClick(button(first, "Сохранить"), Qt::LeftButton);
        QTest::mouseClick(button(second, "Сохранить"), Qt::LeftButton);
        QVERIFY(!firstEnded.isEmpty() || firstEnded.wait(10000));
        QVERIFY(!secondEnded.isEmpty() || secondEnded.wait(10000));
        QVERIFY2(first.report().startsWith("Записано"), qPrintable(first.report()));
        QVERIFY2(second.report().startsWith("Записано"), qPrintable(second.report()));
        const QByteArray text = fileText(path);
        // The same text comes out whichever window writes first: the login is replaced on its own
        // line, and digest_url, missing before, goes to the end.
        QVERIFY2(text == "; mine\nlogin = иван\ndigest_url = http://127.0.0.1:9/\n",
                 text.constData());
        // The window that saved last read the file after the other had written it and shows
        // both changes.
        const auto showsBoth = [](QWidget& window) {
            return field(window, "Логин")->text() == QStringLiteral("иван") &&
                   field(window, "Адрес страницы MD5")->text() == "http://127.0.0.1:9/";
        };
        // Which window saves last is not fixed, so one of them showing both changes is enough.
        QVERIFY(showsBoth(first) || showsBoth(second));
    }
    // A write that fails midway: the old file stays byte for byte, the window says so once and
    // keeps what was typed, and "Сохранить" works again once the fault is gone.
    void failedWriteKeepsTheFileAndTheTypedValues() {
#ifdef Q_OS_WIN
        QSKIP("the write is cut short with a POSIX file size limit");
#else
        QTemporaryDir folder;
        const QString path = folder.filePath("kvilon-agent.conf");
        writeFile(path, "; mine\nlogin = me\n");
        MemoryKeyring reader, writer;
        AccountSetupDialog window(inputFor(path), reader, writer);
        window.show();
        QSignalSpy answered(&window, &AccountSetupDialog::keyringAnswered);
        // Lets the start-up question finish first, so the save under the limit does not have to
        // wait for it.
        QVERIFY(answered.wait(10000));
        QSignalSpy ended(&window, &AccountSetupDialog::saveEnded);
        // With this login the file grows from 18 bytes to 2016, past the limit of 1000 set below,
        // so the write is cut off partway.
        const QString login(2000, QLatin1Char('x'));
        field(window, "Логин")->setText(login);
        {
            // The block keeps the limit to this one save. The wait is inside it because the write
            // may happen after the click has returned.
            FileSizeLimit limit;
            QVERIFY(limit.lower(1000));
            QTest::mouseClick(button(window, "Сохранить"), Qt::LeftButton);
            QVERIFY(ended.wait(10000));
        }
        QCOMPARE(fileText(path), QByteArray("; mine\nlogin = me\n"));
        QCOMPARE(window.report(),
                 path + ": файл настроек не записан: файл больше, чем система разрешает записать. "
                        "Прежний файл настроек остался как был.\nПароль не менялся.");
        QCOMPARE(field(window, "Логин")->text(), login);
        // The field shows the typed login, but its source line still speaks of the value in
        // effect, which is the file's old one.
        QCOMPARE(labelText(window, "Откуда «Логин»"),
                 QStringLiteral("сейчас: из файла настроек, ключ login"));
        QVERIFY(button(window, "Сохранить")->isEnabled());

        // Nothing is typed again: the kept login alone must be enough for the second save.
        QTest::mouseClick(button(window, "Сохранить"), Qt::LeftButton);
        QVERIFY(ended.size() == 2 || ended.wait(10000));
        QCOMPARE(fileText(path), "; mine\nlogin = " + login.toLatin1() + "\n");
        QVERIFY2(window.report().startsWith("Записано в файл настроек"),
                 qPrintable(window.report()));
#endif
    }
};

// Creates a QApplication, which the windows need and which MemoryKeyring relies on to tell the
// window's thread from others.
QTEST_MAIN(TestAccountSetup)
#include "tst_accountsetup.moc"
