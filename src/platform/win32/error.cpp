#include <windows.h>

#include <string>

#include "platform/win32/wide.h"

namespace vx::error {

long system_code() { return static_cast<long>(GetLastError()); }

std::string system_text(long code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string s = n ? win32::narrow(text, n) : "Error " + std::to_string(code);
    if (text) LocalFree(text);
    // The system ends its texts with a line break (and often a full stop): the callers add theirs.
    while (!s.empty() &&
           (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) {
        s.pop_back();
    }
    return s;
}

}  // namespace vx::error
