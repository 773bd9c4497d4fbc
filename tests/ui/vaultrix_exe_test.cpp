// Vaultrix.exe in processes of its own, started the ways it is started: plainly, by the shell
// extension with a hand-off, without its cipher engine, and without its main window's form.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "child_process.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"
#include "temp_dir.h"
#include "ui/main_resources.h"
#include "window_driver.h"

namespace vx {
namespace {

namespace gui = test::gui;
namespace drive = test::window;

using test::exit_code;
using test::Program;

// Starts 'exe' with exactly 'command_line', as the shell extension starts the program.
Program start(const std::string& exe, const std::string& command_line) {
    return test::start_program(win32::widen(exe), win32::widen(command_line));
}

void end(const Program& p) {
    if (WaitForSingleObject(p.process.get(), 0) == WAIT_OBJECT_0) return;
    drive::close_all(p.pid);
    if (exit_code(p, 3000) == STILL_ACTIVE) TerminateProcess(p.process.get(), 9);
}

std::string beside_me(const std::string& name) { return path::join(fs::program_directory(), name); }

bool copy(const std::string& from, const std::string& to) {
    return CopyFileW(win32::widen(from).c_str(), win32::widen(to).c_str(), FALSE) != FALSE;
}

// Takes the form resource "ID_MSystem" out of a copy of the program: its name in the resource
// directory (kept there in capitals, as UTF-16) becomes one the program does not ask for.
bool remove_form(const std::string& exe) {
    std::string image = test::read_file(exe);
    const std::u16string name = u"ID_MSYSTEM";
    const std::string from(reinterpret_cast<const char*>(name.data()), name.size() * 2);
    std::size_t at = image.find(from);
    if (at == std::string::npos || image.find(from, at + 1) != std::string::npos) return false;
    image[at + from.size() - 2] = 'X';
    test::write_file(exe, image);

    HMODULE module = LoadLibraryExW(win32::widen(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return false;
    const bool form_gone = FindResourceW(module, L"ID_MSystem", RT_DIALOG) == nullptr;
    const bool icon_kept = FindResourceW(module, MAKEINTRESOURCEW(IDI_PRODUCT), RT_GROUP_ICON);
    FreeLibrary(module);
    return form_gone && icon_kept;
}

// The program may use all the address space that 64-bit Windows gives it: 4 GiB rather than 2 for
// the 32-bit build, whose key derivation alone takes 256 MiB in one piece.
TEST(VaultrixExe, IsLargeAddressAware) {
    const std::string image = test::read_file(beside_me("Vaultrix.exe"));
    IMAGE_DOS_HEADER dos{};
    ASSERT_GE(image.size(), sizeof dos);
    std::memcpy(&dos, image.data(), sizeof dos);
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    IMAGE_FILE_HEADER header{};
    const std::size_t at = static_cast<std::size_t>(dos.e_lfanew) + 4;  // after "PE\0\0"
    ASSERT_GE(image.size(), at + sizeof header);
    std::memcpy(&header, image.data() + at, sizeof header);
    EXPECT_EQ(header.Machine,
              sizeof(void*) == 4 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64);
    EXPECT_TRUE(header.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE);
}

TEST(VaultrixExe, StartedPlainlyItShowsNothingSelectedAndEndsWithZero) {
    Program p = start(beside_me("Vaultrix.exe"), "Vaultrix.exe");
    ASSERT_TRUE(p.process);
    HWND main = drive::wait_main(p.pid);
    ASSERT_TRUE(main);
    EXPECT_EQ(drive::text(main, IDC_TB_FILE), "");
    EXPECT_EQ(drive::text(main, IDC_CB_CRYPT), "Crypt");
    EXPECT_FALSE(drive::enabled(main, IDC_TB_KEY));
    // No dialog came with it.
    EXPECT_EQ(gui::windows_of(p.pid).size(), 1u);
    gui::system_close(main);
    EXPECT_EQ(exit_code(p, gui::kWaitMs), 0u);
    end(p);
}

TEST(VaultrixExe, WithoutTheCipherEngineItWarnsAndEndsWithZero) {
    test::TempDir dir;
    const std::string exe = dir / "Vaultrix.exe";
    ASSERT_TRUE(copy(beside_me("Vaultrix.exe"), exe));
    Program p = start(exe, "Vaultrix.exe");
    ASSERT_TRUE(p.process);
    HWND box = drive::wait_box(L"Warning", p.pid);
    ASSERT_TRUE(box);
    EXPECT_EQ(drive::box_text(box), L"File 'valid.dll' not found");
    EXPECT_FALSE(gui::find_window(L"#32770", L" Vaultrix", p.pid));
    gui::press(box, IDOK);
    EXPECT_EQ(exit_code(p, gui::kWaitMs), 0u);
    end(p);
}

TEST(VaultrixExe, WithoutItsFormItShowsNothingAndEndsWithMinusOne) {
    test::TempDir dir;
    for (const char* f : {"valid.dll", "libgcrypt-20.dll", "libgpg-error-0.dll", "ast.ico",
                          "eye.ico", "Hand.cur"}) {
        ASSERT_TRUE(copy(beside_me(f), dir / f)) << f;
    }
    const std::string exe = dir / "Vaultrix.exe";
    ASSERT_TRUE(copy(beside_me("Vaultrix.exe"), exe));
    ASSERT_TRUE(remove_form(exe));

    Program p = start(exe, "Vaultrix.exe");
    ASSERT_TRUE(p.process);
    std::size_t seen = 0;
    const DWORD code = exit_code(p, gui::kWaitMs, [&] { seen += gui::windows_of(p.pid).size(); });
    EXPECT_EQ(code, static_cast<DWORD>(-1));
    EXPECT_EQ(seen, 0u);
    end(p);
}

TEST(VaultrixExe, AHandOffFromTheShellIsCryptedAndThenTheProgramCloses) {
    test::TempDir dir;
    const std::string sel = dir / "sel";
    ASSERT_TRUE(fs::create_directory(sel));
    const std::string a = path::join(sel, "a.txt"), folder = path::join(sel, "c"),
                      b = path::join(sel, "it's b.txt");
    test::write_file(a, "alpha");
    test::write_file(b, "beta");
    ASSERT_TRUE(fs::create_directory(folder));
    test::write_file(path::join(folder, "d.txt"), "delta");

    // The shell extension's part: the blocks, held by a process of their own.
    const std::string names_file = dir / "names.txt", done_file = dir / "done";
    const std::string writer = beside_me("handoff_writer.exe");
    Program w =
        start(writer, process::join_command_line({writer, names_file, done_file, a, folder, b}));
    ASSERT_TRUE(w.process);
    // The file appears whole, by a rename, whose handle under Wine may keep it from being opened
    // for a moment: it is read until it can be.
    std::vector<std::string> names;
    ASSERT_TRUE(gui::wait_until([&] {
        names = test::read_lines(names_file);
        return !names.empty();
    }));

    Program p = start(beside_me("Vaultrix.exe"), " cmap1:" + names.front());
    ASSERT_TRUE(p.process);
    HWND main = drive::wait_main(p.pid);
    ASSERT_TRUE(main);
    EXPECT_TRUE(
        gui::wait_until([&] { return drive::text(main, IDC_CB_CRYPT) == "Crypt && Email"; }));
    EXPECT_EQ(drive::text(main, IDC_TB_FILE), "3 items selected");
    EXPECT_EQ(drive::text(main, IDC_TB_RESULT), path::join(sel, "CryptedFiles.vx"));
    EXPECT_TRUE(gui::wait_until([&] { return drive::focused_id(main) == IDC_TB_KEY; }));
    test::write_file(done_file, "");  // the program has read the blocks

    drive::type(GetDlgItem(main, IDC_TB_KEY), "24681357");
    ASSERT_TRUE(gui::wait_until([&] { return drive::text(main, IDC_TB_KEY) == "24681357"; }));
    gui::click(GetDlgItem(main, IDC_CB_CRYPT));

    // The mail client may not be there: its warning is the run's, and the run did not fail.
    std::vector<std::wstring> boxes;
    const DWORD code = exit_code(p, 60000, [&] {
        if (HWND box = gui::find_window(L"#32770", L"Warning", p.pid)) {
            boxes.push_back(drive::box_text(box));
            gui::press(box, IDOK);
            gui::wait_gone(box, 2000);
        }
    });
    EXPECT_EQ(code, 0u);
    for (const auto& t : boxes) {
        EXPECT_NE(t.find(L"cannot be emailed"), std::wstring::npos) << win32::narrow(t);
    }
    end(p);
    EXPECT_EQ(exit_code(w, gui::kWaitMs), 0u);
    end(w);
}

}  // namespace
}  // namespace vx
