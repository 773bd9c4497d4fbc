#include <cerrno>
#include <cstring>
#include <string>

namespace vx::error {

long system_code() { return errno; }

std::string system_text(long code) {
    char buf[256];
    // The GNU strerror_r gives its own text or the buffer.
    const char* text = ::strerror_r(static_cast<int>(code), buf, sizeof buf);
    return text ? std::string(text) : std::string();
}

}  // namespace vx::error
