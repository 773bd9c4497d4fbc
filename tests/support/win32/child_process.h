#pragma once
// Programs a test starts in processes of their own, with exactly the command line given (as the
// shell extension or an installer starts them), and their ends.
#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/handle.h"

namespace vx::test {

struct Program {
    win32::Handle process;  // null when it could not be started
    DWORD pid = 0;
};

// 'folder', when given, is its working folder; otherwise it works in this process's.
Program start_program(const std::wstring& exe, std::wstring command_line,
                      const std::wstring& folder = std::wstring());

// The exit code once the program has ended within 'ms'; STILL_ACTIVE otherwise. 'meanwhile' is
// called every few milliseconds while it runs.
DWORD exit_code(const Program& p, int ms, const std::function<void()>& meanwhile = {});

// Starts 'exe' and waits up to 'ms' for its end: its exit code, STILL_ACTIVE when it runs on,
// 0xFFFFFFFF when it cannot be started.
DWORD run_and_wait(const std::wstring& exe, std::wstring command_line, int ms);

// The processes running now that 'pick' picks, by their entries in the system's process list.
std::vector<DWORD> processes(const std::function<bool(const PROCESSENTRY32W&)>& pick);

}  // namespace vx::test
