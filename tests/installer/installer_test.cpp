// VaultrixSetup.exe in a Wine prefix of its own, made afresh for every run: an install that fails
// and is undone, the silent install, what it put where, the extension and the file type at work,
// an upgrade over a running program, and the uninstaller. The cases are the steps of one story:
// CTest runs them in order (tests/installer/CMakeLists.txt), each on the prefix as the step
// before left it.
#include <gtest/gtest.h>
// windows.h goes first: the other system headers build on it.
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
// clang-format on

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "gui_driver.h"
#include "platform/win32/wide.h"
#include "shell_support.h"
#include "temp_dir.h"
#include "ui/main_resources.h"
#include "window_driver.h"

namespace vx::test {
namespace {

namespace drive = test::window;

const std::wstring kDir = L"C:\\Vaultrix";
const std::wstring kProgram = kDir + L"\\Vaultrix.exe";
const std::wstring kUninstaller = kDir + L"\\Uninstall.exe";
// The machine as it was before the install, for the uninstaller's step.
const std::wstring kBefore = L"C:\\vx-before.txt";
constexpr wchar_t kApproved[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vaultrix";
constexpr wchar_t kUninstallKey32[] =
    L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vaultrix";
constexpr wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";
constexpr char kKey[] = "24681357";

// The files setup puts into the folder, and the staged build each comes from.
const std::vector<std::wstring> kProgramFiles = {
    L"Vaultrix.exe", L"valid.dll", L"libgcrypt-20.dll", L"libgpg-error-0.dll",
    L"ast.ico",      L"eye.ico",   L"Hand.cur"};

// A path of the Unix side as Wine's drive Z: shows it.
std::wstring from_unix(const std::string& path) {
    std::wstring p = L"Z:" + win32::widen(path);
    std::replace(p.begin(), p.end(), L'/', L'\\');
    return p;
}

std::string utf8(const std::wstring& s) { return win32::narrow(s); }

// A REG_SZ value as UTF-8, "(none)" when it is missing or of another type.
std::string reg(HKEY root, const std::wstring& path, const std::wstring& name) {
    const auto v = string_value(root, path, name);
    return v ? utf8(*v) : "(none)";
}

bool windows_is_64bit() {
    BOOL wow64 = FALSE;
    return sizeof(void*) == 8 || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64);
}

// This process has the extension's bitness: it sees the registry view the extension lives in.
bool extension_bitness() { return (sizeof(void*) == 8) == windows_is_64bit(); }

std::wstring staged(const std::wstring& name) {
    const bool wide = name == L"Sidecar.dll" && windows_is_64bit();
    return from_unix(VX_SETUP_STAGE) + (wide ? L"\\win64\\" : L"\\win32\\") + name;
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD run_setup(const std::wstring& arguments) {
    const std::wstring setup = from_unix(VX_SETUP);
    return run_and_wait(setup, L"\"" + setup + L"\" " + arguments, 120000);
}

// Windows starting again, as far as setup cares: the renames and deletions it left for then.
void restart_windows() {
    const std::wstring wineboot = L"C:\\windows\\system32\\wineboot.exe";
    ASSERT_EQ(run_and_wait(wineboot, L"wineboot.exe -r", 60000), 0u);
}

// A log of setup's (UTF-16 with a byte-order mark) from the temporary folder.
std::wstring read_log(const wchar_t* name) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const std::string bytes = read_file(utf8(std::wstring(temp) + name));
    std::wstring text(bytes.size() / 2, L'\0');
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(text.size() * 2),
              reinterpret_cast<char*>(text.data()));
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    return text;
}

bool contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

// The names in the folder, sorted.
std::vector<std::wstring> folder_names(const std::wstring& dir) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW f;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &f);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring n = f.cFileName;
        if (n != L"." && n != L"..") names.push_back(n);
    } while (FindNextFileW(h, &f));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::wstring> installed_names(bool with_archiver) {
    std::vector<std::wstring> names = kProgramFiles;
    names.push_back(L"Sidecar.dll");
    names.push_back(L"Uninstall.exe");
    if (with_archiver) {
        names.push_back(L"7z.exe");
        names.push_back(L"7z.dll");
    }
    std::sort(names.begin(), names.end());
    return names;
}

void expect_installed_files(bool with_archiver) {
    EXPECT_EQ(folder_names(kDir), installed_names(with_archiver));
    std::vector<std::wstring> shipped = kProgramFiles;
    shipped.push_back(L"Sidecar.dll");
    for (const auto& name : shipped) {
        EXPECT_EQ(read_file(utf8(kDir + L"\\" + name)), read_file(utf8(staged(name))))
            << utf8(name) << " is not the one of the build";
    }
}

// The values of REG_MULTI_SZ PendingFileRenameOperations: what Windows renames and deletes when
// it starts again.
std::vector<std::wstring> pending_renames() {
    std::vector<std::wstring> items;
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return items;
    std::vector<wchar_t> data(65536);
    DWORD bytes = static_cast<DWORD>(data.size() * 2), type = 0;
    if (RegQueryValueExW(k, L"PendingFileRenameOperations", nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &bytes) == ERROR_SUCCESS) {
        for (std::size_t at = 0; at < bytes / 2;) {
            std::wstring item(data.data() + at);
            at += item.size() + 1;
            items.push_back(item);
        }
    }
    RegCloseKey(k);
    return items;
}

// --- The machine as setup may change it ---

// Every key and value under HKLM\Software and HKCU\Software (a 64-bit process sees the 32-bit
// view there too, under Wow6432Node), and every folder and file of drive C: but Windows' own
// folder and the users' folders (the temporary files, the logs), one line each.
// What Wine itself keeps and changes as programs run and Windows restarts.
bool wines_own(const std::wstring& path) {
    for (const wchar_t* own :
         {L"Software\\Wine", L"Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards",
          L"Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards"}) {
        if (lstrcmpiW(path.c_str(), own) == 0) return true;
    }
    return false;
}

void scan_key(HKEY root, const std::wstring& path, std::vector<std::wstring>& out) {
    if (wines_own(path)) return;
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) {
        out.push_back(L"K? " + path);
        return;
    }
    out.push_back(L"K " + path);
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data(1 << 16);
    for (DWORD i = 0;; ++i) {
        DWORD name_len = static_cast<DWORD>(name.size()), bytes = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (RegEnumValueW(k, i, name.data(), &name_len, nullptr, &type, data.data(), &bytes) !=
            ERROR_SUCCESS)
            break;
        std::wstring line = L"V " + path + L" [" + std::wstring(name.data(), name_len) + L"] " +
                            std::to_wstring(type) + L" ";
        static const wchar_t digits[] = L"0123456789abcdef";
        for (DWORD b = 0; b < bytes; ++b) {
            line += digits[data[b] >> 4];
            line += digits[data[b] & 15];
        }
        out.push_back(line);
    }
    std::vector<std::wstring> subkeys;
    for (DWORD i = 0;; ++i) {
        DWORD name_len = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(k, i, name.data(), &name_len, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        subkeys.emplace_back(name.data(), name_len);
    }
    RegCloseKey(k);
    for (const auto& s : subkeys) scan_key(root, path + L"\\" + s, out);
}

void scan_files(const std::wstring& dir, std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW f;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &f);
    if (h == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> folders;
    do {
        const std::wstring n = f.cFileName;
        if (n == L"." || n == L"..") continue;
        const std::wstring p = dir + L"\\" + n;
        if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (lstrcmpiW(p.c_str(), L"C:\\windows") != 0 &&
                lstrcmpiW(p.c_str(), L"C:\\users") != 0)
                folders.push_back(p);
        } else if (lstrcmpiW(p.c_str(), kBefore.c_str()) != 0) {
            out.push_back(L"F " + p + L" " + std::to_wstring(f.nFileSizeLow));
        }
    } while (FindNextFileW(h, &f));
    FindClose(h);
    for (const auto& p : folders) {
        out.push_back(L"D " + p);
        scan_files(p, out);
    }
}

std::vector<std::string> snapshot() {
    std::vector<std::wstring> lines;
    scan_key(HKEY_LOCAL_MACHINE, L"Software", lines);
    lines.push_back(L"HKCU");
    scan_key(HKEY_CURRENT_USER, L"Software", lines);
    scan_files(L"C:", lines);
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(utf8(l));
    std::sort(out.begin(), out.end());
    return out;
}

void expect_same_machine(const std::vector<std::string>& before,
                         const std::vector<std::string>& after) {
    std::vector<std::string> gone, added;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(gone));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    std::string report;
    for (const auto& l : gone) report += "  gone:  " + l.substr(0, 300) + "\n";
    for (const auto& l : added) report += "  added: " + l.substr(0, 300) + "\n";
    EXPECT_TRUE(gone.empty() && added.empty()) << report;
}

// --- The installed program's windows ---

// The processes running the installed Vaultrix.exe, whoever started them.
std::vector<DWORD> installed_programs() {
    return processes([](const PROCESSENTRY32W& e) {
        const win32::Handle p(
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.th32ProcessID));
        if (!p) return false;
        wchar_t image[MAX_PATH] = {};
        DWORD n = MAX_PATH;
        return QueryFullProcessImageNameW(p.get(), 0, image, &n) &&
               lstrcmpiW(image, kProgram.c_str()) == 0;
    });
}

// The main window of an installed program, within 30 s.
HWND wait_installed_main(DWORD* pid_out = nullptr) {
    HWND found = nullptr;
    gui::wait_until(
        [&] {
            for (DWORD pid : installed_programs()) {
                if (HWND w = gui::find_window(L"#32770", L" Vaultrix", pid)) {
                    found = w;
                    if (pid_out) *pid_out = pid;
                    return true;
                }
            }
            return false;
        },
        30000);
    return found;
}

// Ends every installed program: its windows closed as a user would, then by force.
void end_installed_programs() {
    for (DWORD pid : installed_programs()) {
        drive::close_all(pid);
        if (HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
            if (WaitForSingleObject(p, 5000) != WAIT_OBJECT_0) TerminateProcess(p, 1);
            WaitForSingleObject(p, 5000);
            CloseHandle(p);
        }
    }
}

// Ends every installed program when a step ends, however it ends: a program left open after a
// failure would keep the prefix's server waiting, and the next step would find its window.
struct EndInstalledPrograms {
    EndInstalledPrograms() = default;
    EndInstalledPrograms(const EndInstalledPrograms&) = delete;
    EndInstalledPrograms& operator=(const EndInstalledPrograms&) = delete;
    ~EndInstalledPrograms() { end_installed_programs(); }
};

// --- The steps ---

// Every step needs the installer, which 'make build' makes after the Windows builds.
class Story : public ::testing::Environment {
public:
    void SetUp() override {
        if (!exists(from_unix(VX_SETUP)))
            GTEST_SKIP() << VX_SETUP << " is missing: 'make build' makes it";
    }
};
const auto* const story = ::testing::AddGlobalTestEnvironment(new Story);

// Registration needs the extensions' Approved list, which a locked-down machine may keep from
// setup: the extension refuses, and setup says so, fails and takes back all it did.
TEST(Setup, AFailedRegistrationIsUndone) {
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kApproved, 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD values = 1;
    RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(k);
    ASSERT_EQ(values, 0u) << "not a fresh prefix";
    delete_tree(HKEY_LOCAL_MACHINE, kApproved);

    const auto before = snapshot();
    EXPECT_EQ(run_setup(L"/S /D=" + kDir), 2u);
    const std::wstring log = read_log(L"VaultrixSetup.log");
    EXPECT_TRUE(contains(log,
                         L"The Explorer extension C:\\Vaultrix\\Sidecar.dll could not be "
                         L"registered (regsvr32 ended with code "))
        << utf8(log);
    EXPECT_TRUE(contains(log, L"Setup has been undone")) << utf8(log);
    expect_same_machine(before, snapshot());
    EXPECT_TRUE(pending_renames().empty());

    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kApproved, 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
}

TEST(Setup, SilentInstall) {
    ASSERT_FALSE(exists(kDir));
    std::string lines;
    for (const auto& l : snapshot()) lines += l + "\n";
    write_file(utf8(kBefore), lines);

    EXPECT_EQ(run_setup(L"/S /D=" + kDir), 0u);
    const std::wstring log = read_log(L"VaultrixSetup.log");
    EXPECT_TRUE(contains(log, L"Vaultrix " VX_VERSION L" installed.")) << utf8(log);
    // No 7-Zip in a fresh prefix.
    EXPECT_TRUE(contains(log, L"Zipping needs 7-Zip, which is not installed")) << utf8(log);
    EXPECT_TRUE(pending_renames().empty());
}

TEST(Installed, FilesAndShortcut) {
    expect_installed_files(false);

    wchar_t programs[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, programs), S_OK);
    const std::wstring shortcut = std::wstring(programs) + L"\\Vaultrix.lnk";
    Apartment apartment;
    Com<IShellLinkW> link;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               link.out()),
              S_OK);
    Com<IPersistFile> file;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, file.out()), S_OK);
    ASSERT_EQ(file->Load(shortcut.c_str(), STGM_READ), S_OK) << utf8(shortcut);
    wchar_t target[MAX_PATH] = {}, folder[MAX_PATH] = {};
    EXPECT_EQ(link->GetPath(target, MAX_PATH, nullptr, 0), S_OK);
    EXPECT_EQ(link->GetWorkingDirectory(folder, MAX_PATH), S_OK);
    EXPECT_EQ(lstrcmpiW(target, kProgram.c_str()), 0) << utf8(target);
    // The program finds its icons by relative name: it starts in its own folder.
    EXPECT_EQ(lstrcmpiW(folder, kDir.c_str()), 0) << utf8(folder);
}

// What each registry view holds: run by the 64-bit test program (the extension's view on 64-bit
// Windows) and by the 32-bit one (what 32-bit programs see there; the only view on 32-bit Windows).
TEST(Installed, Registry) {
    const std::wstring clsid = std::wstring(L"Software\\Classes\\CLSID\\") + kClsidText;
    if (extension_bitness()) {
        EXPECT_EQ(reg(HKEY_LOCAL_MACHINE, clsid, L""), "CryptShell Class");
        EXPECT_EQ(reg(HKEY_LOCAL_MACHINE, clsid + L"\\InprocServer32", L""),
                  utf8(kDir + L"\\Sidecar.dll"));
        EXPECT_EQ(reg(HKEY_LOCAL_MACHINE, clsid + L"\\InprocServer32", L"ThreadingModel"),
                  "Apartment");
        EXPECT_EQ(reg(HKEY_LOCAL_MACHINE, kApproved, kClsidText), "Vaultrix");
        EXPECT_EQ(reg(HKEY_LOCAL_MACHINE, kProgramKey, L"ExePath"), utf8(kProgram));
    } else {
        // A 32-bit program never finds the 64-bit extension's class to load.
        EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, clsid));
        EXPECT_EQ(reg(HKEY_LOCAL_MACHINE, kApproved, kClsidText), "(none)");
    }
    // Shared by both views.
    for (const wchar_t* kind : {L"*", L"AllFilesystemObjects", L"Directory", L"Folder", L"Drive"}) {
        EXPECT_EQ(reg(HKEY_CLASSES_ROOT,
                      std::wstring(kind) + L"\\shellex\\ContextMenuHandlers\\Vaultrix", L""),
                  utf8(kClsidText))
            << utf8(kind);
    }
    EXPECT_EQ(reg(HKEY_CLASSES_ROOT, L".vx", L""), "Vaultrix.Container");
    EXPECT_EQ(reg(HKEY_CLASSES_ROOT, L"Vaultrix.Container\\shell\\open\\command", L""),
              utf8(L"\"" + kProgram + L"\" \"%1\""));
    EXPECT_EQ(reg(HKEY_CLASSES_ROOT, L"Vaultrix.Container\\DefaultIcon", L""),
              utf8(kProgram + L",0"));

    // The uninstaller's entry, where a 32-bit program's belongs.
    const std::wstring entry = sizeof(void*) == 8 ? kUninstallKey32 : kUninstallKey;
    const std::wstring uninstaller = L"\"" + kUninstaller + L"\"";
    EXPECT_EQ(reg(HKEY_LOCAL_MACHINE, entry, L"DisplayName"), "Vaultrix");
    EXPECT_EQ(reg(HKEY_LOCAL_MACHINE, entry, L"DisplayVersion"), utf8(VX_VERSION));
    EXPECT_EQ(reg(HKEY_LOCAL_MACHINE, entry, L"Publisher"), "Ostrand");
    EXPECT_EQ(reg(HKEY_LOCAL_MACHINE, entry, L"DisplayIcon"), utf8(kProgram + L",0"));
    EXPECT_EQ(reg(HKEY_LOCAL_MACHINE, entry, L"UninstallString"), utf8(uninstaller));
    EXPECT_EQ(reg(HKEY_LOCAL_MACHINE, entry, L"QuietUninstallString"), utf8(uninstaller + L" /S"));
    DWORD size = 0, bytes = sizeof size;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, entry.c_str(), L"EstimatedSize", RRF_RT_REG_DWORD,
                           nullptr, &size, &bytes),
              ERROR_SUCCESS);
    EXPECT_GT(size, 1000u) << "KiB";  // the program's folder is a few MiB
    EXPECT_LT(size, 100000u) << "KiB";
}

// The extension as Explorer meets it: made through COM from its registration, handed the shell's
// data object for three files, its menu built, "Crypt" chosen. It starts the installed program
// with the hand-off, which crypts the files with the installed engine and closes.
TEST(Installed, TheMenusCryptStartsTheInstalledProgram) {
    if (!extension_bitness()) GTEST_SKIP() << "the extension is of the other bitness";
    TempDir dir;
    const EndInstalledPrograms end;  // before the folder goes
    std::vector<std::wstring> files;
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        write_file(dir / name, std::string("some text of ") + name);
        files.push_back(win32::widen(dir / name));
    }

    Apartment apartment;
    Com<IShellExtInit> init;
    ASSERT_EQ(
        CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit, init.out()),
        S_OK);
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"Sidecar.dll"), loaded, MAX_PATH);
    EXPECT_EQ(lstrcmpiW(loaded, (kDir + L"\\Sidecar.dll").c_str()), 0) << utf8(loaded);

    Com<IDataObject> data;
    ASSERT_TRUE(shell_data_object(files, data));
    ASSERT_EQ(init->Initialize(nullptr, data.get(), nullptr), S_OK);
    Com<IContextMenu> menu;
    ASSERT_EQ(init->QueryInterface(IID_IContextMenu, menu.out()), S_OK);
    HMENU context = CreatePopupMenu();
    const HRESULT added = menu->QueryContextMenu(context, 0, 1, 0x7FFF, CMF_NORMAL);
    EXPECT_TRUE(SUCCEEDED(added) && HRESULT_CODE(added) >= 3) << std::hex << added;
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = MAKEINTRESOURCEA(0);  // "Crypt"
    info.nShow = SW_SHOWNORMAL;
    BoxWatcher boxes;
    EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
    EXPECT_EQ(boxes.stop(), std::vector<std::wstring>{});
    DestroyMenu(context);

    DWORD pid = 0;
    HWND main = wait_installed_main(&pid);
    ASSERT_TRUE(main) << "the installed Vaultrix.exe shows no window";
    // "Crypt" is the button's caption before the selection as well.
    EXPECT_TRUE(
        gui::wait_until([&] { return drive::text(main, IDC_TB_FILE) == "3 items selected"; }));
    EXPECT_EQ(drive::text(main, IDC_CB_CRYPT), "Crypt");
    const std::string container = dir / "CryptedFiles.vx";
    EXPECT_EQ(drive::text(main, IDC_TB_RESULT), container);

    // No 7-Zip here: crypted without zipping.
    gui::click(GetDlgItem(main, IDC_OPTB_ZIPPINGOFF));
    ASSERT_TRUE(gui::wait_until(
        [&] { return IsDlgButtonChecked(main, IDC_OPTB_ZIPPINGOFF) == BST_CHECKED; }));
    drive::type(GetDlgItem(main, IDC_TB_KEY), kKey);
    ASSERT_TRUE(gui::wait_until([&] { return drive::text(main, IDC_TB_KEY) == kKey; }));
    gui::click(GetDlgItem(main, IDC_CB_CRYPT));
    HANDLE p = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    ASSERT_TRUE(p);
    EXPECT_EQ(WaitForSingleObject(p, 60000), WAIT_OBJECT_0) << "the program did not close";
    DWORD code = 1;
    GetExitCodeProcess(p, &code);
    CloseHandle(p);
    EXPECT_EQ(code, 0u);
    EXPECT_GT(read_file(container).size(), 0u);
}

// A double-click on a container: the shell's "open" through the file type starts the installed
// program with the file's path (here with a space in it), and the window opens in decrypt mode.
TEST(Installed, AContainerOpensThroughItsFileType) {
    TempDir dir;
    const EndInstalledPrograms end;  // before the folder goes
    const std::string box = dir / "my box.vx";
    write_file(box, read_file(utf8(bin_dir() + L"\\golden.vx")));

    const std::wstring cmd = L"C:\\windows\\system32\\cmd.exe";
    EXPECT_EQ(run_and_wait(cmd, L"cmd.exe /c start \"\" \"" + win32::widen(box) + L"\"", 30000),
              0u);
    HWND main = wait_installed_main();
    ASSERT_TRUE(main) << "the installed Vaultrix.exe shows no window";
    EXPECT_TRUE(gui::wait_until([&] { return drive::text(main, IDC_CB_CRYPT) == "Decrypt"; }));
    EXPECT_EQ(drive::text(main, IDC_TB_FILE), box);
}

// 7-Zip's registration and files, as its installer leaves them; the test's own, taken away by
// the uninstaller's step. On 64-bit Windows the 32-bit 7-Zip registers in the 32-bit view and the
// 64-bit one in the 64-bit view; 32-bit Windows has the one view.
struct SevenZip {
    const char* what;
    std::wstring folder;
    const wchar_t* key;
    std::wstring path;  // as 7-Zip writes it: with the separator at its end, or without
};

std::vector<SevenZip> seven_zips() {
    if (!windows_is_64bit())
        return {{"7-Zip", L"C:\\vx-7-Zip", L"Software\\7-Zip", L"C:\\vx-7-Zip\\"}};
    return {{"7-Zip in the 32-bit view", L"C:\\vx-7-Zip (x86)", L"Software\\Wow6432Node\\7-Zip",
             L"C:\\vx-7-Zip (x86)\\"},
            {"7-Zip in both views", L"C:\\vx-7-Zip", L"Software\\7-Zip", L"C:\\vx-7-Zip"}};
}

void fake_seven_zip(const SevenZip& s) {
    CreateDirectoryW(s.folder.c_str(), nullptr);
    write_file(utf8(s.folder + L"\\7z.exe"), "7z.exe of " + utf8(s.folder));
    write_file(utf8(s.folder + L"\\7z.dll"), "7z.dll of " + utf8(s.folder));
    ASSERT_TRUE(set_string(HKEY_LOCAL_MACHINE, s.key, L"Path", s.path));
}

void remove_fake_seven_zips() {
    for (const auto& s : seven_zips()) {
        DeleteFileW((s.folder + L"\\7z.exe").c_str());
        DeleteFileW((s.folder + L"\\7z.dll").c_str());
        RemoveDirectoryW(s.folder.c_str());
        delete_tree(HKEY_LOCAL_MACHINE, s.key);
    }
}

// Setup run again over the installed version while the program runs: the files in use are
// replaced when Windows restarts; 7-Zip, installed meanwhile, is copied beside the program from
// its "Path" in either registry view (the 64-bit one first).
TEST(Setup, UpgradesInPlaceOverARunningProgram) {
    // A 32-bit process on 64-bit Windows reaches only the 32-bit view of 7-Zip's key.
    if (!extension_bitness()) GTEST_SKIP() << "the story runs in a process of Windows' bitness";
    const std::wstring program = kProgram;
    ASSERT_TRUE(start_program(program, L"\"" + program + L"\"", kDir).process);
    ASSERT_TRUE(wait_installed_main());

    for (const auto& s : seven_zips()) {
        SCOPED_TRACE(s.what);
        fake_seven_zip(s);
        EXPECT_EQ(run_setup(L"/S /D=" + kDir), 0u);
        const std::wstring log = read_log(L"VaultrixSetup.log");
        EXPECT_TRUE(contains(log, kProgram + L" is in use: the new version replaces it when "
                                             L"Windows restarts."))
            << utf8(log);
        EXPECT_TRUE(contains(log, L"Restart Windows to finish")) << utf8(log);
        EXPECT_FALSE(contains(log, L"Zipping needs 7-Zip")) << utf8(log);
        EXPECT_EQ(read_file(utf8(kDir + L"\\7z.exe")), read_file(utf8(s.folder + L"\\7z.exe")));
        EXPECT_EQ(read_file(utf8(kDir + L"\\7z.dll")), read_file(utf8(s.folder + L"\\7z.dll")));
    }
    EXPECT_FALSE(pending_renames().empty());
    end_installed_programs();
    restart_windows();
    EXPECT_TRUE(pending_renames().empty());
    expect_installed_files(true);
}

// The uninstaller, silently and in place: everything setup made goes (the uninstaller itself and
// the folder when Windows restarts, since it runs from there), and nothing else: the machine is as
// it was before the install, 7-Zip included.
TEST(Uninstall, SilentlyInPlaceLeavesNothing) {
    std::vector<std::string> before = read_lines(utf8(kBefore));
    ASSERT_FALSE(before.empty()) << "no record of the machine before the install";
    std::sort(before.begin(), before.end());
    end_installed_programs();

    EXPECT_EQ(run_and_wait(kUninstaller, L"\"" + kUninstaller + L"\" /S _?=" + kDir, 120000), 0u);
    EXPECT_EQ(folder_names(kDir), std::vector<std::wstring>{L"Uninstall.exe"});
    const auto pending = pending_renames();
    EXPECT_NE(std::find(pending.begin(), pending.end(), L"\\??\\" + kUninstaller), pending.end());
    for (const auto& s : seven_zips()) {
        // The uninstaller takes away the copies setup made, and leaves 7-Zip's own.
        if (!key_exists(HKEY_LOCAL_MACHINE, s.key)) continue;
        EXPECT_TRUE(exists(s.folder + L"\\7z.exe") && exists(s.folder + L"\\7z.dll"))
            << "7-Zip's own files were touched: " << utf8(s.folder);
    }
    remove_fake_seven_zips();
    restart_windows();
    expect_same_machine(before, snapshot());
    DeleteFileW(kBefore.c_str());
}

}  // namespace
}  // namespace vx::test
