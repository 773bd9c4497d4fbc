#pragma once
// Deleting to the recycle bin (Windows) or the desktop's trash (freedesktop.org), silently.
#include <string>

namespace vx::fs {

enum class Trashed {
    moved,     // it is in the trash now, and gone from where it was
    no_trash,  // the file system it is on has no trash (tmpfs, some mounts): it stays
    failed,    // it could not be moved (in use, no permission): it stays
};

// Moves a file or a folder with everything in it to the recycle bin, asking nothing. On Windows
// this is the shell's delete with the flag word 0x25C (silent, rename on collision, no
// confirmation, allow undo, no confirmation to make folders). A folder may be named with its
// trailing separator. 'moved' only once it is really gone.
Trashed move_to_trash(const std::string& path);

}  // namespace vx::fs
