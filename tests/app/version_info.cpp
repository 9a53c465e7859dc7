// What Explorer shows of a program or installer, for scripts/windows/test: the version
// information's strings and the sizes of its icon's pictures, one "NAME: VALUE" a line.
//   version_info FILE
// Exit codes: 0 read, 1 the file has no version information, 2 usage.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void printLine(const wchar_t* name, const std::wstring& value) {
    // UTF-8, whatever the console: the script reads it through a pipe.
    const std::wstring line = std::wstring(name) + L": " + value + L"\n";
    // The first call, given no buffer, only returns the byte count; the second fills a string of
    // exactly that size. The length is passed explicitly, so no terminating null is counted or
    // written out.
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), int(line.size()), bytes.data(), size, nullptr,
                        nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

#pragma pack(push, 2)
// These structures are laid over the raw resource bytes, so the packing matters: an entry takes 14
// bytes, where default alignment would pad it to 16 and misplace every entry after the first.
struct IconGroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
struct IconGroupHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

// Returning FALSE stops the enumeration, so the caller's pointer keeps the first group's name;
// with no group it stays null.
BOOL CALLBACK firstGroup(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    *reinterpret_cast<LPWSTR*>(found) = name;
    return FALSE;
}

std::wstring iconSizes(const wchar_t* path) {
    // Mapped as data, the file runs none of its code and may be built for another processor.
    const HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return L"-";
    LPWSTR group = nullptr;
    EnumResourceNamesW(module, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, firstGroup,
                       reinterpret_cast<LONG_PTR>(&group));
    std::wstring sizes;
    if (const HRSRC resource =
            group ? FindResourceW(module, group, MAKEINTRESOURCEW(14)) : nullptr) {
        const auto* header =
            static_cast<const IconGroupHeader*>(LockResource(LoadResource(module, resource)));
        const auto* entries = reinterpret_cast<const IconGroupEntry*>(header + 1);
        for (WORD i = 0; header && i < header->count; ++i) {
            // The width is one byte, so 0 stands for 256: entries of 16, 32 and 0 give "16 32
            // 256".
            const int width = entries[i].width == 0 ? 256 : entries[i].width;
            sizes += (sizes.empty() ? L"" : L" ") + std::to_wstring(width);
        }
    }
    FreeLibrary(module);
    return sizes.empty() ? L"-" : sizes;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2)
        return 2;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
    if (size == 0)
        return 1;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(argv[1], 0, size, block.data()))
        return 1;
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    UINT length = 0;
    // The pointer set here leads into `block`, which must outlive it. Only the first language and
    // code page pair is used, and a shorter value counts as no version information.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof *translation)
        return 1;
    wchar_t prefix[64];
    // Four hex digits each: language 0x0409 with code page 0x04b0 gives
    // "\StringFileInfo\040904b0\".
    swprintf(prefix, 64, L"\\StringFileInfo\\%04x%04x\\", translation->language,
             translation->codePage);
    for (const wchar_t* name : {L"FileDescription", L"ProductName", L"ProductVersion",
                                L"FileVersion", L"LegalCopyright", L"CompanyName"}) {
        wchar_t* value = nullptr;
        const std::wstring key = std::wstring(prefix) + name;
        // A missing string still prints its line, with "-", and leaves the exit code at 0.
        printLine(name, VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value),
                                       &length) &&
                                value
                            ? std::wstring(value)
                            : L"-");
    }
    printLine(L"Icon", iconSizes(argv[1]));
    return 0;
}
