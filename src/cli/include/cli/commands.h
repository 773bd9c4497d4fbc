#pragma once
// The four commands of vx, each returning the program's exit status.
#include <string>
#include <vector>

#include "cli/options.h"

namespace vx::cli {

// Exit statuses.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kDeclined = 3;
constexpr int kStopped = 130;  // Ctrl-C; a signal ends the program with 128 + its number

// The status of a program stopped by the user: 130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP.
int stopped_status();

// Runs the command of a sound command line (help and version included).
int run(const Options& options);

// The whole program after its start: reads the arguments (the program's name left out), says what
// is wrong with them, or runs their command.
int run_command_line(const std::vector<std::string>& args);

}  // namespace vx::cli
