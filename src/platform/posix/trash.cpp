/*
 * Moves a path to the desktop trash through GIO and reports moved, failed, or no_trash when GIO
 * says the file system does not support trashing. Any failure also notes a reason for the caller:
 * GIO's own message, or a fixed text when no error object came back.
 */
#include <gio/gio.h>

#include "platform/error.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/trash.h"

namespace vx::fs {

Trashed move_to_trash(const std::string& path) {
    // The name without a trailing separator is used both for trashing and for the final existence
    // check, so the two refer to the same entry.
    const std::string name = path::remove_trailing_separator(path);
    GFile* file = g_file_new_for_path(name.c_str());
    GError* problem = nullptr;
    const bool ok = g_file_trash(file, nullptr, &problem) != FALSE;
    Trashed result = Trashed::moved;
    if (!ok) {
        const bool none = problem && g_error_matches(problem, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
        error::note(problem ? problem->message : "It cannot be moved to the trash");
        result = none ? Trashed::no_trash : Trashed::failed;
    }
    if (problem) g_error_free(problem);
    g_object_unref(file);
    // Counted as moved only when it is really gone.
    if (result == Trashed::moved && exists(name)) result = Trashed::failed;
    return result;
}

}  // namespace vx::fs
