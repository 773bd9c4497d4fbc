/*
 * Hands the file to xdg-email at a fixed path, run as a hidden child process; the parent window
 * goes unused. Exit code 0 gives handed_over, any other ending gives failed, and a missing tool
 * gives library_missing.
 */
#include "platform/mail.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace vx::mail {

Result send(const std::string& file, const std::string& subject, std::uintptr_t) {
    const std::string tool = "/usr/bin/xdg-email";
    if (!fs::exists(tool)) return Result::library_missing;
    auto r = process::run_hidden(
        process::join_command_line({tool, "--subject", subject, "--attach", file}));
    return (r.end == process::End::exited && r.exit_code == 0) ? Result::handed_over
                                                               : Result::failed;
}

}  // namespace vx::mail
