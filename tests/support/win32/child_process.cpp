/*
 * Starts programs with CreateProcessW and keeps only their process handle in a Program. It waits
 * for their exit codes and lists running processes from a Toolhelp snapshot.
 */
#include "child_process.h"

#include "gui_driver.h"

namespace vx::test {

// command_line is taken by value because CreateProcessW may write into its buffer. The thread
// handle is closed at once, and on failure p keeps a null handle and pid 0.
Program start_program(const std::wstring& exe, std::wstring command_line,
                      const std::wstring& folder) {
    Program p;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
        CloseHandle(pi.hThread);
        p.process.reset(pi.hProcess);
        p.pid = pi.dwProcessId;
    }
    return p;
}

DWORD exit_code(const Program& p, int ms, const std::function<void()>& meanwhile) {
    if (!p.process) return STILL_ACTIVE;
    // Polls every 5 ms through gui::wait_until and calls 'meanwhile' only while the process is
    // alive; a program still running after 'ms' reports STILL_ACTIVE.
    gui::wait_until(
        [&] {
            if (WaitForSingleObject(p.process.get(), 0) == WAIT_OBJECT_0) return true;
            if (meanwhile) meanwhile();
            return false;
        },
        ms);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(p.process.get(), &code);
    return code;
}

DWORD run_and_wait(const std::wstring& exe, std::wstring command_line, int ms) {
    const Program p = start_program(exe, std::move(command_line));
    if (!p.process) return 0xFFFFFFFF;
    WaitForSingleObject(p.process.get(), static_cast<DWORD>(ms));
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(p.process.get(), &code);
    return code;
}

std::vector<DWORD> processes(const std::function<bool(const PROCESSENTRY32W&)>& pick) {
    std::vector<DWORD> pids;
    HANDLE list = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (list == INVALID_HANDLE_VALUE) return pids;
    const win32::Handle snap(list);
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    // The loop ends when Process32NextW fails, and the snapshot handle closes when 'snap' goes.
    for (BOOL more = Process32FirstW(snap.get(), &e); more; more = Process32NextW(snap.get(), &e)) {
        if (pick(e)) pids.push_back(e.th32ProcessID);
    }
    return pids;
}

}  // namespace vx::test
