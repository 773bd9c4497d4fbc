// The menu command: the hand-off blocks, the program location from the registry, and the start
// of the program, first with a stand-in that reports its command line, then with Vaultrix.exe: the
// one of this build, and from the 64-bit extension the 32-bit one, as on 64-bit Windows.
#include <gtest/gtest.h>
// windows.h goes first: the other system headers build on it.
// clang-format off
#include <windows.h>
// clang-format on

#include <optional>
#include <string>
#include <vector>

#include "gui_driver.h"
#include "platform/win32/wide.h"
#include "shell_support.h"
#include "temp_dir.h"

namespace vx::test {
namespace {

constexpr wchar_t kNoProgram[] = L"Could not obtain Vaultrix.exe filepath.";
constexpr wchar_t kNotStarted[] = L"Could not launch crypt module.";
constexpr wchar_t kUnsuitable[] = L"Could not pass the selected paths to Vaultrix.";

std::wstring probe_path() { return bin_dir() + L"\\launch_probe.exe"; }

HRESULT invoke(IContextMenu* menu, const char* verb) {
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = verb;
    info.nShow = SW_SHOWNORMAL;
    return menu->InvokeCommand(&info);
}

HRESULT invoke(IContextMenu* menu, UINT offset) { return invoke(menu, MAKEINTRESOURCEA(offset)); }

class Launch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(registered.result, S_OK); }

    std::wstring file(const std::string& name) {
        const std::string p = dir / name;
        write_file(p, "x");
        return win32::widen(p);
    }

    bool make(Com<IDataObject>& data, Com<IContextMenu>& out) {
        Com<IShellExtInit> init;
        HRESULT hr =
            CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit, init.out());
        if (hr != S_OK) {
            ADD_FAILURE() << "CoCreateInstance: " << std::hex << hr;
            return false;
        }
        hr = init->Initialize(nullptr, data.get(), nullptr);
        if (hr != S_OK) {
            ADD_FAILURE() << "Initialize: " << std::hex << hr;
            return false;
        }
        return init->QueryInterface(IID_IContextMenu, out.out()) == S_OK;
    }
    // A handler for these paths, from the shell's data object for them.
    bool make(const std::vector<std::wstring>& selection, Com<IContextMenu>& out) {
        Com<IDataObject> data;
        if (!shell_data_object(selection, data)) {
            ADD_FAILURE() << "no shell data object for " << win32::narrow(selection[0]);
            return false;
        }
        return make(data, out);
    }
    // A handler for paths the shell would not parse (any length).
    bool make_dropped(const std::vector<std::wstring>& selection, Com<IContextMenu>& out) {
        Com<IDataObject> data;
        drop_data_object(selection, data);
        return make(data, out);
    }

    void use_probe(const wchar_t* key = kProgramKey) {
        ASSERT_TRUE(set_string(HKEY_LOCAL_MACHINE, key, L"ExePath", probe_path()));
    }

    Apartment apartment;
    Registered registered;
    ProgramKeys keys;
    TempDir dir;
};

// The command line " cmap1:" + name, and the block's name.
std::wstring block_of(const std::wstring& line, const std::wstring& prefix) {
    if (line.compare(0, prefix.size(), prefix) != 0) return std::wstring();
    return line.substr(prefix.size());
}

TEST_F(Launch, HandsTheSelectionOverAndStartsTheProgram) {
    struct Case {
        bool container;
        UINT offset;
        const wchar_t* prefix;
    };
    const Case cases[] = {
        {false, 0, L" cmap0:"}, {false, 1, L" cmap1:"}, {false, 2, L" cmap2:"},
        {true, 0, L" dmap0:"},  {true, 1, L" dmap1:"},
    };
    use_probe();
    const std::vector<std::wstring> files = {file("one.txt"), file("two's.txt"), file("three")};
    const std::vector<std::wstring> container = {file("box.vx")};
    for (const auto& c : cases) {
        SCOPED_TRACE(win32::narrow(c.prefix));
        const auto& selection = c.container ? container : files;
        Com<IContextMenu> menu;
        ASSERT_TRUE(make(selection, menu));
        Probe probe;
        const int views = mapped_views();
        BoxWatcher boxes;
        EXPECT_EQ(invoke(menu.get(), c.offset), S_OK);
        EXPECT_TRUE(boxes.stop().empty());

        const auto line = probe.wait_command_line();
        ASSERT_TRUE(line) << "the program did not start";
        const std::wstring block = block_of(*line, c.prefix);
        EXPECT_EQ(block.compare(0, 6, L"Global"), 0) << win32::narrow(*line);
        EXPECT_EQ(block.find(L'\\'), std::wstring::npos);
        // The block stays open after the command, for the program to read.
        EXPECT_EQ(mapped_views(), views + 1);
        EXPECT_EQ(handoff_lines(block), selection);
    }
}

// The command is refused: E_INVALIDARG, no message, no block, no program.
void expect_refused(IContextMenu* menu, const char* verb) {
    Probe probe;
    const int views = mapped_views();
    BoxWatcher boxes;
    EXPECT_EQ(invoke(menu, verb), E_INVALIDARG);
    EXPECT_TRUE(boxes.stop().empty());
    EXPECT_EQ(mapped_views(), views);
    EXPECT_FALSE(probe.wait_command_line(500));
}

TEST_F(Launch, RefusedCommandsWriteAndStartNothing) {
    use_probe();
    const std::vector<std::wstring> files = {file("a.txt")};
    const std::vector<std::wstring> container = {file("box.vx")};
    struct Case {
        const char* what;
        const std::vector<std::wstring>* selection;
        const char* verb;
    };
    const Case cases[] = {
        {"a verb as text", &files, "open"},
        {"crypt offset 3", &files, MAKEINTRESOURCEA(3)},
        {"decrypt offset 2, not on the menu", &container, MAKEINTRESOURCEA(2)},
        {"decrypt offset 3", &container, MAKEINTRESOURCEA(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Com<IContextMenu> menu;
        ASSERT_TRUE(make(*c.selection, menu));
        expect_refused(menu.get(), c.verb);
    }
}

// In the 64-bit extension, a verb text at an address whose bits 16 to 31 are clear (0x100000000) is
// still text, not command 0.
TEST_F(Launch, AVerbTextAboveFourGiBIsStillText) {
    if (sizeof(void*) == 4)
        GTEST_SKIP() << "the 64-bit extension's case: no address above 4 GiB here";
    use_probe();
    char* low = static_cast<char*>(VirtualAlloc(reinterpret_cast<void*>(0x100000000ull), 4096,
                                                MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_TRUE(low) << "cannot place a verb at 0x100000000";
    ASSERT_EQ(reinterpret_cast<UINT_PTR>(low) & 0xFFFF0000u, 0u);
    lstrcpyA(low, "open");
    Com<IContextMenu> menu;
    ASSERT_TRUE(make({file("a.txt")}, menu));
    expect_refused(menu.get(), low);
    VirtualFree(low, 0, MEM_RELEASE);
}

TEST_F(Launch, LongPathsArriveWholeOrNotAtAll) {
    use_probe();
    // Past the 260 units of the classic path buffer, but within a block.
    const std::wstring longer = L"C:\\" + std::wstring(290, L'd') + L"\\file.txt";
    {
        Com<IContextMenu> menu;
        ASSERT_TRUE(make_dropped({L"C:\\short.txt", longer}, menu));
        Probe probe;
        BoxWatcher boxes;
        EXPECT_EQ(invoke(menu.get(), 0u), S_OK);
        EXPECT_TRUE(boxes.stop().empty());
        const auto line = probe.wait_command_line();
        ASSERT_TRUE(line);
        EXPECT_EQ(handoff_lines(block_of(*line, L" cmap0:")),
                  (std::vector<std::wstring>{L"C:\\short.txt", longer}));
    }
    // Too long for any block: refused with a message, nothing started.
    const std::wstring too_long = L"C:\\" + std::wstring(2100, L'e') + L".txt";
    Com<IContextMenu> menu;
    ASSERT_TRUE(make_dropped({L"C:\\short.txt", too_long}, menu));
    Probe probe;
    const int views = mapped_views();
    BoxWatcher boxes;
    EXPECT_EQ(invoke(menu.get(), 2u), E_INVALIDARG);
    EXPECT_EQ(boxes.stop(), std::vector<std::wstring>{kUnsuitable});
    EXPECT_EQ(mapped_views(), views);
    EXPECT_FALSE(probe.wait_command_line(500));
}

TEST_F(Launch, TheProgramLocationMustBeAProperString) {
    const std::wstring probe = probe_path();
    const DWORD with_zero = static_cast<DWORD>((probe.size() + 1) * 2);
    const DWORD number = 7;
    const std::wstring oversized = probe + std::wstring(3000, L' ');
    const std::wstring unterminated = probe + std::wstring(2048 - probe.size(), L' ');
    struct Case {
        const char* what;
        const wchar_t* key;
        DWORD type;
        const void* data;
        DWORD bytes;
    };
    const Case cases[] = {
        {"no key", nullptr, 0, nullptr, 0},
        {"no value", kProgramKey, 0, nullptr, 0},
        {"a number", kProgramKey, REG_DWORD, &number, sizeof number},
        {"the path as binary data", kProgramKey, REG_BINARY, probe.c_str(), with_zero},
        // (A shorter text without its zero comes back terminated from Wine's registry calls.)
        {"4096 bytes without a zero", kProgramKey, REG_SZ, unterminated.c_str(), 4096},
        {"an empty text", kProgramKey, REG_SZ, L"", 2},
        {"more than 4096 bytes", kProgramKey, REG_SZ, oversized.c_str(),
         static_cast<DWORD>((oversized.size() + 1) * 2)},
    };
    const std::vector<std::wstring> files = {file("a.txt")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramKeys::clear();
        if (c.key) {
            HKEY k = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, c.key, 0, nullptr, 0, KEY_WRITE, nullptr,
                                      &k, nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(k);
            if (c.data) {
                ASSERT_TRUE(
                    set_value(HKEY_LOCAL_MACHINE, c.key, L"ExePath", c.type, c.data, c.bytes));
            }
        }
        Com<IContextMenu> menu;
        ASSERT_TRUE(make(files, menu));
        Probe started;
        BoxWatcher boxes;
        EXPECT_EQ(invoke(menu.get(), 0u), E_INVALIDARG);
        EXPECT_EQ(boxes.stop(), std::vector<std::wstring>{kNoProgram});
        EXPECT_FALSE(started.wait_command_line(500));
    }
}

TEST_F(Launch, TheThirtyTwoBitViewIsReadOnlyWhenTheFirstKeyIsMissing) {
    if (sizeof(void*) == 4) {
        GTEST_SKIP() << "the 64-bit extension's case: a 32-bit one reads the 32-bit view already";
    }
    const std::vector<std::wstring> files = {file("a.txt")};
    use_probe(kProgramKey32);
    {
        Com<IContextMenu> menu;
        ASSERT_TRUE(make(files, menu));
        Probe probe;
        BoxWatcher boxes;
        EXPECT_EQ(invoke(menu.get(), 0u), S_OK);
        EXPECT_TRUE(boxes.stop().empty());
        EXPECT_TRUE(probe.wait_command_line());
    }
    // The first key, even without the value, is the one that counts.
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProgramKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
    Com<IContextMenu> menu;
    ASSERT_TRUE(make(files, menu));
    Probe probe;
    BoxWatcher boxes;
    EXPECT_EQ(invoke(menu.get(), 0u), E_INVALIDARG);
    EXPECT_EQ(boxes.stop(), std::vector<std::wstring>{kNoProgram});
}

TEST_F(Launch, AProgramThatCannotStartIsReported) {
    ASSERT_TRUE(set_string(HKEY_LOCAL_MACHINE, kProgramKey, L"ExePath",
                           bin_dir() + L"\\no-such-program.exe"));
    Com<IContextMenu> menu;
    ASSERT_TRUE(make({file("a.txt")}, menu));
    BoxWatcher boxes;
    EXPECT_EQ(invoke(menu.get(), 1u), E_INVALIDARG);
    EXPECT_EQ(boxes.stop(), std::vector<std::wstring>{kNotStarted});
}

#ifdef VX_VAULTRIX_EXE

// --- With the real program ---

struct Shown {
    HWND window = nullptr;
    std::vector<std::wstring> texts;
};

// The Vaultrix.exe processes this one started (other tests may run the program meanwhile).
std::vector<DWORD> started_programs() {
    return processes([](const PROCESSENTRY32W& e) {
        return e.th32ParentProcessID == GetCurrentProcessId() &&
               lstrcmpiW(e.szExeFile, L"Vaultrix.exe") == 0;
    });
}

bool shows(const Shown& s, const std::wstring& text) {
    for (const auto& t : s.texts)
        if (t == text) return true;
    return false;
}

// Ends every Vaultrix.exe this process started, whatever state it is in.
void end_started_programs() {
    for (DWORD pid : started_programs()) {
        if (HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
            TerminateProcess(p, 1);
            WaitForSingleObject(p, 5000);
            CloseHandle(p);
        }
    }
}

// The visible window of a started program that shows every one of 'texts', within 30 s.
std::optional<Shown> wait_program_window(const std::vector<std::wstring>& texts) {
    Shown found;
    const bool seen = gui::wait_until(
        [&] {
            for (DWORD pid : started_programs()) {
                for (HWND w : gui::windows_of(pid)) {
                    Shown s{w, gui::texts_of(w)};
                    bool all = true;
                    for (const auto& t : texts) all = all && shows(s, t);
                    if (all) {
                        found = std::move(s);
                        return true;
                    }
                }
            }
            return false;
        },
        30000);
    if (!seen) return std::nullopt;
    return found;
}

// Closes the program's window as a user would and expects the program to end.
void close_program(const Shown& shown) {
    DWORD pid = 0;
    GetWindowThreadProcessId(shown.window, &pid);
    HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageW(shown.window, WM_CLOSE, 0, 0);
    if (p) {
        EXPECT_EQ(WaitForSingleObject(p, 10000), WAIT_OBJECT_0) << "did not close";
        CloseHandle(p);
    }
}

TEST_F(Launch, CryptAndEmailOpensTheProgramForThreeFiles) {
    const std::wstring program = bin_dir() + L"\\Vaultrix.exe";
    ASSERT_NE(GetFileAttributesW(program.c_str()), INVALID_FILE_ATTRIBUTES);
    const std::vector<std::wstring> files = {file("one.txt"), file("two.txt"), file("three.txt")};
    // The second key is only the 64-bit extension's way to the 32-bit registry view.
    std::vector<const wchar_t*> keys = {kProgramKey};
    if (sizeof(void*) == 8) keys.push_back(kProgramKey32);
    for (const wchar_t* key : keys) {
        SCOPED_TRACE(win32::narrow(key));
        ProgramKeys::clear();
        ASSERT_TRUE(set_string(HKEY_LOCAL_MACHINE, key, L"ExePath", program));
        Com<IContextMenu> menu;
        ASSERT_TRUE(make(files, menu));
        BoxWatcher boxes;
        EXPECT_EQ(invoke(menu.get(), 1u), S_OK);
        EXPECT_TRUE(boxes.stop().empty());

        const auto shown = wait_program_window({L"Crypt && Email", L"3 items selected"});
        EXPECT_TRUE(shown) << "no window with \"Crypt && Email\" and \"3 items selected\"";
        if (shown) close_program(*shown);
        end_started_programs();
    }
}

// The pairing on 64-bit Windows: the 32-bit program's installer writes "ExePath" into the 32-bit
// registry view; the 64-bit extension finds it there, writes the blocks and starts the program,
// which reads them and opens for the selection. The program comes from the 32-bit build beside
// this one (VX_WIN32_PROGRAM, a path on the Unix side, which Wine's drive Z: shows whole).
TEST_F(Launch, The64BitExtensionStartsThe32BitProgram) {
    if (sizeof(void*) == 4) GTEST_SKIP() << "the 64-bit extension's case";
#ifndef VX_WIN32_PROGRAM
    GTEST_SKIP() << "no 32-bit build named (VX_WIN32_BUILD_DIR; the win64 preset names one)";
#else
    std::wstring program = L"Z:" + win32::widen(VX_WIN32_PROGRAM);
    for (auto& c : program)
        if (c == L'/') c = L'\\';
    if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no " << win32::narrow(program) << ": build the win32 preset first";

    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProgramKey, 0, nullptr, 0,
                              KEY_WRITE | KEY_WOW64_32KEY, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const LONG written =
        RegSetValueExW(k, L"ExePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                       static_cast<DWORD>((program.size() + 1) * 2));
    RegCloseKey(k);
    ASSERT_EQ(written, ERROR_SUCCESS);
    ASSERT_FALSE(key_exists(HKEY_LOCAL_MACHINE, kProgramKey)) << "not in the 32-bit view";

    const std::vector<std::wstring> files = {file("one.txt"), file("two.txt"), file("three.txt")};
    Com<IContextMenu> menu;
    ASSERT_TRUE(make(files, menu));
    BoxWatcher boxes;
    EXPECT_EQ(invoke(menu.get(), 1u), S_OK);
    EXPECT_TRUE(boxes.stop().empty());

    const std::wstring target = win32::widen(dir / "CryptedFiles.vx");
    const auto shown = wait_program_window({L"Crypt && Email", L"3 items selected", target});
    EXPECT_TRUE(shown) << "no window with \"Crypt && Email\", \"3 items selected\" and "
                       << win32::narrow(target);
    if (shown) {
        DWORD pid = 0;
        GetWindowThreadProcessId(shown->window, &pid);
        HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        BOOL wow64 = FALSE;
        EXPECT_TRUE(p && IsWow64Process(p, &wow64) && wow64) << "not the 32-bit program";
        if (p) CloseHandle(p);
        close_program(*shown);
    }
    end_started_programs();
#endif
}

#endif

}  // namespace
}  // namespace vx::test
