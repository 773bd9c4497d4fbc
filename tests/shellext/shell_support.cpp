/*
 * Supports the shell extension's tests. It loads Sidecar.dll from the test program's folder and
 * resolves its four exported entry points, builds the data objects the extension is initialized
 * with, and reads and writes the registry. Registered pairs DllRegisterServer on construction with
 * DllUnregisterServer on destruction, and ProgramKeys wipes the program keys at both ends.
 * BoxWatcher answers empty-caption message boxes on a thread of its own while a test runs. Probe
 * publishes an output file name through VX_PROBE_OUT before a program is started, and
 * handoff_lines follows a chain of hand-off blocks, gathering their lines.
 */
#include "shell_support.h"

#include <shellapi.h>

#include <chrono>
#include <cstring>

#include "gui_driver.h"
#include "handoff/format.h"
#include "handoff/reader.h"
#include "platform/win32/wide.h"
#include "scripted_context.h"

namespace vx::test {

// Asks for the running executable's full name in a buffer of 32768 wide characters, then cuts at
// the last backslash; for C:\b\t.exe it returns C:\b with no trailing separator.
std::wstring bin_dir() {
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n);
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring sidecar_path() { return bin_dir() + L"\\Sidecar.dll"; }

// When loading fails, the module base and all four pointers stay null; Registered checks its
// pointers before calling them.
Sidecar::Sidecar() {
    if (!library.load_from_program_directory("Sidecar.dll")) return;
    // GetModuleHandleW finds the module Library already loaded, by its full path, and adds no
    // reference, so 'module' is valid only while 'library' keeps it.
    module = GetModuleHandleW(sidecar_path().c_str());
    get_class_object = library.function<decltype(get_class_object)>("DllGetClassObject");
    can_unload_now = library.function<decltype(can_unload_now)>("DllCanUnloadNow");
    register_server = library.function<decltype(register_server)>("DllRegisterServer");
    unregister_server = library.function<decltype(unregister_server)>("DllUnregisterServer");
}

// --- Data objects ---

bool shell_data_object(const std::vector<std::wstring>& paths, Com<IDataObject>& out) {
    // An empty list, or any path the shell cannot parse or bind, leaves ok false, and then no data
    // object is asked for.
    std::vector<PIDLIST_ABSOLUTE> absolute;
    std::vector<PCUITEMID_CHILD> children;
    Com<IShellFolder> parent;
    bool ok = !paths.empty();
    for (const auto& p : paths) {
        PIDLIST_ABSOLUTE pidl = nullptr;
        if (FAILED(SHParseDisplayName(p.c_str(), nullptr, &pidl, 0, nullptr))) {
            ok = false;
            break;
        }
        absolute.push_back(pidl);
        PCUITEMID_CHILD child = nullptr;
        Com<IShellFolder> folder;
        // The child ID points into 'pidl' itself, so the absolute lists must live until
        // GetUIObjectOf below has used 'children'.
        if (FAILED(SHBindToParent(pidl, IID_IShellFolder, folder.out(), &child))) {
            ok = false;
            break;
        }
        children.push_back(child);
        // Only the first path's folder is kept, with an added reference so it outlives 'folder' at
        // the end of this pass; every child is asked of that one folder.
        if (!parent) {
            folder.get()->AddRef();
            *parent.out() = folder.get();
        }
    }
    if (ok) {
        ok = SUCCEEDED(parent->GetUIObjectOf(nullptr, static_cast<UINT>(children.size()),
                                             children.data(), IID_IDataObject, nullptr, out.out()));
    }
    // Freed only after GetUIObjectOf, and on every failure path, because the children point into
    // these lists.
    for (auto pidl : absolute) CoTaskMemFree(pidl);
    return ok;
}

namespace {

// Just enough of a data object for IShellExtInit::Initialize: GetData for CF_HDROP.
class DropObject final : public IDataObject {
public:
    DropObject(const std::vector<std::wstring>& paths, bool with_drop)
        : paths_(paths), with_drop_(with_drop) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    // The caller owns the returned HGLOBAL, since pUnkForRelease is null.
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!with_drop_ || format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        // Each path with its zero, then one more zero; a spare one for Wine, which reads an
        // empty list as one empty name.
        std::size_t units = 2;
        for (const auto& p : paths_) units += p.size() + 1;
        // For C:\a and D:\bc, units is 2 + 5 + 5 = 12, so the block is the DROPFILES header plus
        // 24 bytes; GMEM_ZEROINIT supplies the closing zeros after the last name.
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + units * 2);
        if (!g) return E_OUTOFMEMORY;
        auto* drop = static_cast<DROPFILES*>(GlobalLock(g));
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        auto* at = reinterpret_cast<wchar_t*>(drop + 1);
        for (const auto& p : paths_) {
            std::memcpy(at, p.c_str(), (p.size() + 1) * 2);
            at += p.size() + 1;
        }
        GlobalUnlock(g);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = g;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* format) override {
        return with_drop_ && format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // Starts at one: drop_data_object stores the new object straight into 'out', which owns that
    // first reference and releases it when it goes.
    ULONG refs_ = 1;
    std::vector<std::wstring> paths_;
    bool with_drop_;
};

}  // namespace

void drop_data_object(const std::vector<std::wstring>& paths, Com<IDataObject>& out,
                      bool with_drop) {
    *out.out() = new DropObject(paths, with_drop);
}

// --- The registry ---

bool key_exists(HKEY root, const std::wstring& path) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

// The value is read into a 65536-byte buffer. A longer value fails the query and gives no result,
// as a missing key, a missing value or a type other than REG_SZ do.
std::optional<std::wstring> string_value(HKEY root, const std::wstring& path,
                                         const std::wstring& name) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
    std::vector<wchar_t> data(32768);
    DWORD type = 0, bytes = static_cast<DWORD>(data.size() * 2);
    LONG r = RegQueryValueExW(k, name.empty() ? nullptr : name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &bytes);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    // 'bytes' counts the stored terminator, so trailing zeros are stripped: "abc" stored in 8
    // bytes gives 4 units, then 3.
    std::wstring s(data.data(), bytes / 2);
    while (!s.empty() && s.back() == L'\0') s.pop_back();
    return s;
}

void delete_tree(HKEY root, const std::wstring& path) { RegDeleteTreeW(root, path.c_str()); }

bool set_value(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type,
               const void* data, DWORD bytes) {
    HKEY k = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG r = RegSetValueExW(k, name.empty() ? nullptr : name.c_str(), 0, type,
                            static_cast<const BYTE*>(data), bytes);
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

bool set_string(HKEY root, const std::wstring& path, const std::wstring& name,
                const std::wstring& data) {
    // The terminator is written too, so "abc" goes out as 8 bytes.
    return set_value(root, path, name, REG_SZ, data.c_str(),
                     static_cast<DWORD>((data.size() + 1) * 2));
}

// The program trees go first because RegDeleteKeyW fails on a key that still has subkeys. The
// parent keys below are therefore removed only when nothing else is in them, and any failure there
// is ignored.
void ProgramKeys::clear() {
    delete_tree(HKEY_LOCAL_MACHINE, kProgramKey);
    delete_tree(HKEY_LOCAL_MACHINE, kProgramKey32);
    // The company keys too, unless something else is in them.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Ostrand");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Ostrand");
}

Registered::Registered() {
    if (sidecar.register_server) result = sidecar.register_server();
}

// 'sidecar' is destroyed only after this body runs, so the DLL is still loaded for this call.
Registered::~Registered() {
    if (sidecar.unregister_server) sidecar.unregister_server();
}

// Walks the address space region by region from address zero, each step starting where the last
// region ended, until VirtualQuery fails.
int mapped_views() {
    int n = 0;
    MEMORY_BASIC_INFORMATION info{};
    for (auto* at = static_cast<const char*>(nullptr);
         VirtualQuery(at, &info, sizeof info) == sizeof info;
         at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
        // One view can span several regions with different protections; counting only the region
        // that starts at its allocation base counts each view once.
        if (info.State == MEM_COMMIT && info.Type == MEM_MAPPED &&
            info.AllocationBase == info.BaseAddress)
            ++n;
        // A zero-size region would repeat the same address forever.
        if (info.RegionSize == 0) break;
    }
    return n;
}

// --- Message boxes ---

namespace {

// Appends the text of every non-empty Static child to the string behind 'param', with no separator
// between texts.
BOOL CALLBACK collect_text(HWND child, LPARAM param) {
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (lstrcmpiW(cls, L"Static") == 0) {
        std::wstring t = gui::text_of(child);
        if (!t.empty()) *reinterpret_cast<std::wstring*>(param) += t;
    }
    return TRUE;
}

}  // namespace

BoxWatcher::BoxWatcher() {
    thread_ = std::thread([this] {
        while (!stop_) {
            HWND box = gui::find_window(L"#32770", L"");
            if (!box) {
                Sleep(20);
                continue;
            }
            std::wstring text;
            EnumChildWindows(box, collect_text, reinterpret_cast<LPARAM>(&text));
            texts_.push_back(text);
            // OK is posted, then the thread waits for the box to close or hide, so the next search
            // does not record the same box again.
            gui::press(box, IDOK);
            gui::wait_gone(box);
        }
    });
}

BoxWatcher::~BoxWatcher() { stop(); }

// The thread is joined before 'texts_' is returned, so nothing writes it any more; a second call,
// such as the destructor's, returns the same texts.
std::vector<std::wstring> BoxWatcher::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return texts_;
}

// --- The started program ---

Probe::Probe() {
    // The process ID and the counter keep names apart, e.g. vxprobe-4120-0.txt and then
    // vxprobe-4120-1.txt in the temporary folder.
    static int counter = 0;
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    file_ = std::wstring(temp) + L"vxprobe-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter++) + L".txt";
    // A leftover file would make ran() true at once.
    DeleteFileW(file_.c_str());
    SetEnvironmentVariableW(L"VX_PROBE_OUT", file_.c_str());
}

Probe::~Probe() {
    SetEnvironmentVariableW(L"VX_PROBE_OUT", nullptr);
    DeleteFileW(file_.c_str());
}

bool Probe::ran() const { return GetFileAttributesW(file_.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::optional<std::wstring> Probe::wait_command_line(int ms) const {
    // The file appears whole, by a rename; the rename's own handle may still be open for a
    // moment, so the file is opened sharing everything, and again until that works.
    HANDLE f = INVALID_HANDLE_VALUE;
    // The open is retried every 5 ms until it works or 'ms' runs out; a timeout leaves f invalid
    // and gives no result.
    gui::wait_until(
        [&] {
            f = CreateFileW(file_.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
            return f != INVALID_HANDLE_VALUE;
        },
        ms);
    if (f == INVALID_HANDLE_VALUE) return std::nullopt;
    // At most 32768 bytes are read in one call; 'got' counts bytes, so it is halved into
    // characters, and a failed read gives an empty text.
    std::wstring text(16384, L'\0');
    DWORD got = 0;
    ReadFile(f, text.data(), static_cast<DWORD>(text.size() * 2), &got, nullptr);
    CloseHandle(f);
    text.resize(got / 2);
    return text;
}

std::vector<std::wstring> handoff_lines(const std::wstring& first_block) {
    std::vector<std::wstring> lines;
    ScriptedContext context;
    std::string name = win32::narrow(first_block);
    // At most 100 blocks are read, which also ends a chain that leads back to one of its own
    // blocks.
    for (int blocks = 0; blocks < 100; ++blocks) {
        std::vector<std::string> got = handoff::read_block(name, context);
        // Cleared before the scan, so a block whose last line is not a chain line ends the loop at
        // the check below.
        name.clear();
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Only a block's final line can name the next block: its first kChainMarkerUnits
            // characters are cut off to leave the name, and the line is not returned. A chain line
            // anywhere else is kept as text.
            if (i + 1 == got.size() && handoff::is_chain_line(got[i])) {
                name = got[i].substr(handoff::kChainMarkerUnits);
            } else {
                lines.push_back(win32::widen(got[i]));
            }
        }
        if (name.empty()) break;
    }
    return lines;
}

}  // namespace vx::test
