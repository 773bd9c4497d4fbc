#pragma once
// Why the last file operation of a thread failed, in the system's words ("No space left on
// device"), for a front end that shows the cause beside the product's own message. The platform
// layer notes it wherever a file operation fails; nothing else reads the system's error state.
#include <string>

namespace vx::error {

// The reason for the last failed file operation of this thread; empty when none was noted.
std::string last();
// Notes the system's present error (errno, or GetLastError() on Windows) as the reason.
void note_system();
// Notes a reason in words, for what the platform layer found itself.
void note(const std::string& reason);
void clear();
// 'ok' as it is; when false, the system's present error is noted first.
bool noted(bool ok);

}  // namespace vx::error
