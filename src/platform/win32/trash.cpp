#include <windows.h>
#include <shellapi.h>

#include "platform/error.h"
#include "platform/path.h"
#include "platform/trash.h"
#include "platform/win32/wide.h"

namespace vx::fs {

Trashed move_to_trash(const std::string& path) {
    // A folder is named without its trailing separator: the shell does nothing with "C:\a\"
    // (and says so only sometimes).
    const std::string name = path::remove_trailing_separator(path);
    std::wstring from = win32::widen(name);
    // The shell wants a list of names, each ended by a zero, the list by one more.
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = 0x25C;  // FOF_SILENT | FOF_RENAMEONCOLLISION | FOF_NOCONFIRMATION |
                        // FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR
    int rc = SHFileOperationW(&op);
    // Counted as moved only when it is really gone.
    const bool gone =
        rc == 0 && !op.fAnyOperationsAborted &&
        GetFileAttributesW(win32::file_api_path(name).c_str()) == INVALID_FILE_ATTRIBUTES;
    if (!gone) error::note("It cannot be moved to the recycle bin");
    return gone ? Trashed::moved : Trashed::failed;
}

}  // namespace vx::fs
