// Windows only: the console's echo comes back when a control event ends the password prompt, and
// the secret variable leaves neither the C runtime's environment nor the process's block.
#include "ProcessSecrets.h"
#include "TerminalPassword.h"

#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <io.h>
#include <string>
#include <windows.h>

#include <winternl.h>

namespace {

// A handler registered before the prompt's, so called after it: it keeps the test running where
// the system's handler would end the process, and tells the test the event came.
HANDLE eventSeen = nullptr;

BOOL WINAPI swallowEvent(DWORD) {
    SetEvent(eventSeen);
    return TRUE;
}

HANDLE consoleInput() {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin)));
}

// The process's own environment block, which children inherit (not the copy
// GetEnvironmentStringsW hands out).
const wchar_t* processBlock() {
    PROCESS_BASIC_INFORMATION basic{};
    if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &basic,
                                  sizeof basic, nullptr) != 0)
        return nullptr;
    const auto* parameters = reinterpret_cast<const char*>(basic.PebBaseAddress->ProcessParameters);
    // RTL_USER_PROCESS_PARAMETERS: Environment follows CommandLine (a UNICODE_STRING at 0x70).
    return *reinterpret_cast<const wchar_t* const*>(parameters + 0x80);
}

// The block's length in characters, up to and with its closing empty string.
std::size_t blockLength(const wchar_t* block) {
    std::size_t at = 0;
    while (block[at] != L'\0' || block[at + 1] != L'\0')
        ++at;
    return at + 2;
}

// Whether the text occurs in the first `length` characters at `at`, taken byte by byte.
bool holds(const wchar_t* at, std::size_t length, const std::wstring& text) {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(at, &region, sizeof region) == 0)
        return false;
    const auto* begin = reinterpret_cast<const char*>(at);
    const auto* regionEnd = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    const auto* end = std::min(begin + length * sizeof(wchar_t), regionEnd);
    const std::size_t bytes = text.size() * sizeof(wchar_t);
    for (const char* p = begin; p + bytes <= end; ++p)
        if (std::memcmp(p, text.data(), bytes) == 0)
            return true;
    return false;
}

} // namespace

class TestWinConsole : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        eventSeen = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        QVERIFY(eventSeen != nullptr);
        // A console of the test's own, and standard input on it, as at the password prompt.
        // Standard input on a console whose mode can be set: the one the test was given, else
        // one of its own.
        const auto onConsole = [] {
            DWORD mode = 0;
            const HANDLE input =
                CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
            if (input == INVALID_HANDLE_VALUE)
                return false;
            const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(input), 0);
            return descriptor >= 0 && _dup2(descriptor, _fileno(stdin)) == 0 &&
                   GetConsoleMode(consoleInput(), &mode) != 0 &&
                   SetConsoleMode(consoleInput(), mode | ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT |
                                                      ENABLE_PROCESSED_INPUT) != 0;
        };
        if (!onConsole()) {
            FreeConsole();
            QVERIFY(AllocConsole());
            QVERIFY2(onConsole(), qPrintable(QString::number(GetLastError())));
        }
        // Ctrl+C reaches this process's handlers (a process can start with it ignored).
        QVERIFY(SetConsoleCtrlHandler(nullptr, FALSE));
        QVERIFY(SetConsoleCtrlHandler(swallowEvent, TRUE));
    }

    void cleanupTestCase() {
        SetConsoleCtrlHandler(swallowEvent, FALSE);
        CloseHandle(eventSeen);
    }

    void controlEventRestoresEcho_data() {
        QTest::addColumn<int>("event");
        QTest::newRow("Ctrl+C") << int(CTRL_C_EVENT);
        QTest::newRow("Ctrl+Break") << int(CTRL_BREAK_EVENT);
    }

    void controlEventRestoresEcho() {
        QFETCH(int, event);
        ResetEvent(eventSeen);
        DWORD before = 0;
        QVERIFY(GetConsoleMode(consoleInput(), &before));
        QVERIFY(before & ENABLE_ECHO_INPUT);
        {
            const std::shared_ptr<void> echoOff = promptWithEchoOff(QStringLiteral("Пароль: "));
            QVERIFY(echoOff);
            DWORD during = 0;
            QVERIFY(GetConsoleMode(consoleInput(), &during));
            QCOMPARE(during & ENABLE_ECHO_INPUT, DWORD(0));
            // To every process on this console: the test's alone.
            QVERIFY2(GenerateConsoleCtrlEvent(DWORD(event), 0),
                     qPrintable(QStringLiteral("error %1").arg(GetLastError())));
            QCOMPARE(WaitForSingleObject(eventSeen, 20000), DWORD(WAIT_OBJECT_0));
            DWORD after = 0;
            QVERIFY(GetConsoleMode(consoleInput(), &after));
            QCOMPARE(after, before);
            // The prompt's end must not put the mode of the prompt's start back a second time
            // over what was set since.
            QVERIFY(SetConsoleMode(consoleInput(),
                                   before & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)));
        }
        DWORD ended = 0;
        QVERIFY(GetConsoleMode(consoleInput(), &ended));
        QCOMPARE(ended, before & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
        QVERIFY(SetConsoleMode(consoleInput(), before));
    }

    // The value goes from the C runtime's narrow and wide environments and from the process's
    // block; what it occupied there holds it no more; the variables around it keep theirs.
    void secretVariableIsWiped_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("a digest") << QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
        QTest::newRow("one character") << QStringLiteral("q");
        QTest::newRow("long") << QStringLiteral("z").repeated(600);
    }

    void secretVariableIsWiped() {
        QFETCH(QString, value);
        const char* name = "KVILON_TEST_SECRET";
        const std::string narrow = std::string(name) + "=" + value.toStdString();
        QCOMPARE(_putenv(narrow.c_str()), 0);
        QVERIFY(SetEnvironmentVariableW(L"KVILON_TEST_SECRET_AFTER", L"kept-after"));
        QCOMPARE(_putenv("KVILON_TEST_SECRET_RUNTIME=kept-in-runtime"), 0);
        const std::wstring wide = value.toStdWString();
        const std::wstring entry = L"KVILON_TEST_SECRET=" + wide;
        QVERIFY(processBlock() != nullptr);
        QVERIFY(holds(processBlock(), blockLength(processBlock()), entry));
        // The runtime's own copy, looked at again once it is overwritten and given back (a block
        // freed to the heap stays readable; its bytes are what counts).
        char* runtimeCopy = std::getenv(name);
        QVERIFY(runtimeCopy != nullptr);
        QCOMPARE(QString::fromLatin1(runtimeCopy), value);

        QCOMPARE(settings::takeSecretVariable(name), std::optional<QString>(value));

        QCOMPARE(std::getenv(name), nullptr);
        QCOMPARE(_wgetenv(L"KVILON_TEST_SECRET"), nullptr);
        SetLastError(0);
        QCOMPARE(GetEnvironmentVariableW(L"KVILON_TEST_SECRET", nullptr, 0), DWORD(0));
        QCOMPARE(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));
        // Up to where the block ended before the entry left it.
        const std::size_t before = blockLength(processBlock()) + entry.size() + 1;
        QVERIFY(!holds(processBlock(), before, L"KVILON_TEST_SECRET="));
        if (value.size() > 1) // one letter may be in the block by chance
            QVERIFY(!holds(processBlock(), before, wide));
        QVERIFY(std::strncmp(runtimeCopy, value.toLatin1().constData(),
                             std::size_t(value.size())) != 0);
        wchar_t after[32] = {};
        QCOMPARE(GetEnvironmentVariableW(L"KVILON_TEST_SECRET_AFTER", after, 32), DWORD(10));
        QCOMPARE(QString::fromWCharArray(after), QStringLiteral("kept-after"));
        QCOMPARE(QString::fromLatin1(std::getenv("KVILON_TEST_SECRET_RUNTIME")),
                 QStringLiteral("kept-in-runtime"));
        // Taken once: nothing the second time.
        QCOMPARE(settings::takeSecretVariable(name), std::nullopt);
        SetEnvironmentVariableW(L"KVILON_TEST_SECRET_AFTER", nullptr);
        _putenv("KVILON_TEST_SECRET_RUNTIME=");
    }
};

QTEST_GUILESS_MAIN(TestWinConsole)
#include "tst_winconsole.moc"
