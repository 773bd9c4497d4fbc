/*
 * Holds the parts of Library shared by every platform. A move hands over both the handle and the
 * ownership flag and leaves the source empty, so the moved-from object's destructor releases
 * nothing.
 */
#include "platform/library.h"

#include <utility>

#include "platform/fs.h"

namespace vx {

Library::Library(Library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), owned_(std::exchange(other.owned_, false)) {}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, nullptr);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

bool Library::load_from_program_directory(const std::string& file_name) {
    return load(fs::program_directory(), file_name);
}

}  // namespace vx
