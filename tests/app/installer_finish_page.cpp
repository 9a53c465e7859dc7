// Drives the installer through its pages as a user pressing "Далее" would, for
// scripts/windows/test, and reports whether its last page has the option to set the account up
// ("Настроить учётную запись") ticked: prints "ticked" or "unticked" (or the option's text when it
// says something else), then clears the option (nothing is started) and presses "Готово".
//   installer_finish_page INSTALLER FOLDER
// Exit codes: 0 the page was seen and the installer ended, 2 usage, 3 no such page in time.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Page {
    DWORD process = 0;
    HWND dialog = nullptr;
};

std::wstring textOf(HWND window) {
    wchar_t text[256] = {};
    SendMessageW(window, WM_GETTEXT, WPARAM(256), reinterpret_cast<LPARAM>(text));
    return text;
}

BOOL CALLBACK findDialog(HWND window, LPARAM data) {
    auto* page = reinterpret_cast<Page*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t kind[64] = {};
    GetClassNameW(window, kind, 64);
    // The installer's frame: a dialog with the "Next" button (its command 1).
    if (process == page->process && IsWindowVisible(window) && std::wstring(kind) == L"#32770" &&
        GetDlgItem(window, IDOK) != nullptr) {
        page->dialog = window;
        return FALSE;
    }
    return TRUE;
}

// The check box shown on the current page, if any: the page is a child dialog of the frame.
BOOL CALLBACK findCheckBox(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<HWND*>(data);
    wchar_t kind[64] = {};
    GetClassNameW(window, kind, 64);
    const LONG_PTR type = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
    if (std::wstring(kind) == L"Button" && IsWindowVisible(window) &&
        (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX)) {
        *found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: installer_finish_page INSTALLER FOLDER\n", stderr);
        return 2;
    }
    // /D= must come last, unquoted.
    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\" /D=" + argv[2];
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION installer{};
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &installer)) {
        std::fprintf(stderr, "cannot start the installer: error %lu\n", GetLastError());
        return 2;
    }
    CloseHandle(installer.hThread);
    int code = 3;
    std::wstring seen; // the option's state, once it held for a second
    std::wstring last;
    int same = 0;
    // At most 3 minutes: 900 looks, a fifth of a second apart.
    for (int look = 0; look < 900; ++look) {
        if (WaitForSingleObject(installer.hProcess, 200) == WAIT_OBJECT_0)
            break;
        Page page{installer.dwProcessId, nullptr};
        EnumWindows(findDialog, reinterpret_cast<LPARAM>(&page));
        if (page.dialog == nullptr)
            continue;
        const HWND next = GetDlgItem(page.dialog, IDOK);
        if (!IsWindowEnabled(next) || !IsWindowVisible(next))
            continue;
        if (textOf(next) != L"&Готово") {
            last.clear();
            PostMessageW(next, BM_CLICK, 0, 0);
            continue;
        }
        HWND option = nullptr;
        EnumChildWindows(page.dialog, findCheckBox, reinterpret_cast<LPARAM>(&option));
        if (option == nullptr)
            continue;
        // The option says what it does; any other text is reported in place of the state.
        const std::wstring state =
            textOf(option) != L"Настроить учётную запись"            ? L"option: " + textOf(option)
            : SendMessageW(option, BM_GETCHECK, 0, 0) == BST_CHECKED ? L"ticked"
                                                                     : L"unticked";
        // The page's own code may still change it just after the page shows: the state counts
        // once it held for a second.
        if (state != last) {
            last = state;
            same = 0;
            continue;
        }
        if (++same < 5)
            continue;
        seen = state;
        SendMessageW(option, BM_SETCHECK, BST_UNCHECKED, 0);
        PostMessageW(next, BM_CLICK, 0, 0);
        code = 0;
        break;
    }
    if (code == 0)
        WaitForSingleObject(installer.hProcess, 60000);
    else
        TerminateProcess(installer.hProcess, 1);
    CloseHandle(installer.hProcess);
    if (code == 0) {
        // UTF-8, for the script that reads it through a pipe.
        std::string bytes(seen.size() * 3 + 1, '\0');
        bytes.resize(
            size_t(WideCharToMultiByte(CP_UTF8, 0, seen.c_str(), int(seen.size()), bytes.data(),
                                       int(bytes.size()), nullptr, nullptr)));
        std::printf("%s\n", bytes.c_str());
    } else {
        std::fputs("the installer's last page did not show\n", stderr);
    }
    return code;
}
