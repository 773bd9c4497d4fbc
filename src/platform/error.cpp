#include "platform/error.h"

namespace vx::error {

namespace {

// Either a system code, formatted only when somebody asks, or a reason already in words.
struct Noted {
    bool system = false;
    long code = 0;
    std::string words;
};

thread_local Noted t_noted;

}  // namespace

// Formats a system code: the halves of the platform layer each give one.
std::string system_text(long code);
long system_code();

std::string last() { return t_noted.system ? system_text(t_noted.code) : t_noted.words; }

void note_system() {
    t_noted.system = true;
    t_noted.code = system_code();
    t_noted.words.clear();
}

void note(const std::string& reason) {
    t_noted.system = false;
    t_noted.words = reason;
}

void clear() { note(std::string()); }

bool noted(bool ok) {
    if (!ok) note_system();
    return ok;
}

}  // namespace vx::error
