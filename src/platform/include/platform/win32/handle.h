#pragma once
// Owners of system handles: each handle is released by its own function when its owner goes.
// They behave as std::unique_ptr does (get, release, reset, a test for null, moves only). Only
// Windows code includes this header.
#include <windows.h>

#include <memory>
#include <type_traits>

namespace vx::win32 {

// Hands a handle to the function that releases it.
template <auto Release>
struct Releaser {
    template <typename H>
    void operator()(H h) const {
        Release(h);
    }
};

// An owner of a handle of type 'H' (a pointer type, as every Windows handle is); null is none.
template <typename H, auto Release>
using Owned = std::unique_ptr<std::remove_pointer_t<H>, Releaser<Release>>;

using Handle = Owned<HANDLE, CloseHandle>;  // a kernel object: process, thread, event, mapping...
using Key = Owned<HKEY, RegCloseKey>;
using Icon = Owned<HICON, DestroyIcon>;  // an icon loaded or made, never a shared one
using Cursor = Owned<HCURSOR, DestroyCursor>;
using Bitmap = Owned<HBITMAP, DeleteObject>;
using MemoryDc = Owned<HDC, DeleteDC>;  // made with CreateCompatibleDC
using Menu = Owned<HMENU, DestroyMenu>;

// A key under 'parent', opened with 'access'; null when it cannot be. 'error', when given, takes
// the registry's answer.
inline Key open_key(HKEY parent, const wchar_t* path, REGSAM access, LONG* error = nullptr) {
    HKEY k = nullptr;
    const LONG r = RegOpenKeyExW(parent, path, 0, access, &k);
    if (error) *error = r;
    return Key(r == ERROR_SUCCESS ? k : nullptr);
}

}  // namespace vx::win32
