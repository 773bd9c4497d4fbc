#include <gio/gio.h>

#include "platform/fs.h"
#include "platform/path.h"
#include "platform/trash.h"

namespace vx::fs {

bool move_to_trash(const std::string& path) {
    const std::string name = path::remove_trailing_separator(path);
    GFile* file = g_file_new_for_path(name.c_str());
    GError* error = nullptr;
    gboolean ok = g_file_trash(file, nullptr, &error);
    if (error) g_error_free(error);
    g_object_unref(file);
    // Counted as deleted only when it is really gone.
    return ok != FALSE && !exists(name);
}

}  // namespace vx::fs
