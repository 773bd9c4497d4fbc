/*
 * Finds the installed program's executable through a registry value and starts it with a given
 * command line. program_location tries two HKEY_LOCAL_MACHINE paths in order, the native one and
 * then the 32-bit view's, and read_exe_path takes the REG_SZ value ExePath from the first key that
 * opens. start_program launches the executable in a new console and does not wait for it.
 */
#include "program.h"

#include <windows.h>

#include <vector>

#include "platform/win32/handle.h"

namespace vx::shellext {

namespace {

// This is 2048 UTF-16 units; a longer ExePath makes RegQueryValueExW fail with ERROR_MORE_DATA,
// which yields no path.
constexpr DWORD kMaxValueBytes = 4096;

std::optional<std::wstring> read_exe_path(HKEY key) {
    std::vector<wchar_t> data(kMaxValueBytes / sizeof(wchar_t));
    DWORD type = 0;
    DWORD bytes = kMaxValueBytes;
    LONG r = RegQueryValueExW(key, L"ExePath", nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                              &bytes);
    if (r != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    // The text is what comes before the first zero unit inside the data; data without one is
    // not a string.
    const std::size_t units = bytes / sizeof(wchar_t);
    std::size_t n = 0;
    while (n < units && data[n] != L'\0') ++n;
    // n == units means no terminator was found, and n == 0 is an empty path. For example, 10 bytes
    // holding C:\a and a zero give units 5 and n 4.
    if (n == units || n == 0) return std::nullopt;
    return std::wstring(data.data(), n);
}

}  // namespace

std::optional<std::wstring> program_location() {
    for (const wchar_t* path :
         {L"Software\\Ostrand\\Vaultrix", L"Software\\Wow6432Node\\Ostrand\\Vaultrix"}) {
        // The first key that opens decides: if its value is absent or unusable, the second path is
        // not tried.
        if (win32::Key key = win32::open_key(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE))
            return read_exe_path(key.get());
    }
    return std::nullopt;
}

bool start_program(const std::wstring& program, const std::wstring& command_line) {
    std::wstring line = command_line;  // CreateProcessW may write into it
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // No handles are inherited, and the child gets its own console.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                        nullptr, nullptr, &startup, &started))
        return false;
    win32::Handle process(started.hProcess), thread(started.hThread);
    return true;
}

}  // namespace vx::shellext
