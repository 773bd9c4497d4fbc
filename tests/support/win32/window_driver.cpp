/*
 * Finds Vaultrix's windows by the dialog class and a caption through gui::wait_window, reads and
 * probes controls by id, and acts only through posted messages: characters, a mouse press and
 * release, and a WM_DROPFILES block laid out as the shell delivers one. close_all works in rounds:
 * it presses a way out on each dialog that has one, and closes the main window only in a round
 * that found no other dialog.
 */
#include "window_driver.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

#include "platform/win32/wide.h"

namespace vx::test::window {

HWND wait_main(DWORD pid, int ms) { return gui::wait_window(L"#32770", L" Vaultrix", ms, pid); }

HWND wait_box(const std::wstring& caption, DWORD pid, int ms) {
    return gui::wait_window(L"#32770", caption, ms, pid);
}

std::wstring box_text(HWND box) { return gui::item_text(box, 0xFFFF); }

HWND file_name_box(HWND dialog) {
    HWND name = GetDlgItem(dialog, 0x47C);
    return name ? name : GetDlgItem(dialog, 0x480);
}

std::string text(HWND dialog, int id) { return win32::narrow(gui::item_text(dialog, id)); }

bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

bool visible(HWND dialog, int id) {
    return (GetWindowLongPtrW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

// The focus is read from the GUI thread that owns the dialog, so this works from the driver
// thread. A focused window whose parent is not the dialog itself, such as one nested inside
// another control, gives 0.
int focused_id(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) || !info.hwndFocus)
        return 0;
    if (GetParent(info.hwndFocus) != dialog) return 0;
    return GetDlgCtrlID(info.hwndFocus);
}

void type(HWND control, const std::string& text) {
    // Each character is posted as WM_CHAR with a repeat count of 1, so a digits-only control can
    // refuse a letter on its own, as it would for a person.
    for (wchar_t c : win32::widen(text)) PostMessageW(control, WM_CHAR, c, 1);
}

void click_control(HWND control) {
    RECT r;
    GetClientRect(control, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(control, WM_LBUTTONUP, 0, at);
}

void drop_files(HWND window, const std::vector<std::string>& paths) {
    std::wstring names;
    for (const auto& p : paths) {
        names += win32::widen(p);
        names += L'\0';
    }
    names += L'\0';
    // The block is the DROPFILES header followed by the names, each ending in a null, with one
    // more null ending the list. For "a" and "bc" that is a\0bc\0\0, six wide characters after the
    // header.
    const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // pFiles is the offset of the names from the start of the block, and fWide marks them as
    // UTF-16.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    // The window owns the drop from now on (DragFinish frees it).
    PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

void close_all(DWORD pid) {
    // At most 20 rounds about 200 ms apart. Each round lists the windows afresh, because answering
    // one box may bring up another.
    for (int round = 0; round < 20; ++round) {
        std::vector<HWND> open = gui::windows_of(pid);
        HWND main = nullptr;
        bool other = false;
        for (HWND w : open) {
            if (gui::text_of(w) == L" Vaultrix") {
                main = w;
                continue;
            }
            wchar_t cls[64] = {};
            GetClassNameW(w, cls, 64);
            if (std::wstring(cls) != L"#32770") continue;
            other = true;
            // A message box or dialog: whichever of its ways out it has.
            for (int id : {IDCANCEL, IDNO, IDOK}) {
                if (GetDlgItem(w, id)) {
                    gui::press(w, id);
                    break;
                }
            }
        }
        if (!other && main) gui::system_close(main);
        if (!other && !main) return;
        Sleep(200);
    }
}

}  // namespace vx::test::window
