/*
 * Implements the fs layer on Win32: attribute queries, removal and renaming, folder listing, file
 * identity, and process-wide facts such as environment variables, special folders and whether a
 * process is alive. UTF-8 paths go through file_api_path before file calls, or widen where the
 * call takes a plain name. Removal and renaming first ask fault::fails, and many calls record the
 * system's reason through error::note_system or error::noted. DirectoryReader keeps its find
 * handle behind a pimpl, and open must succeed before next yields entries.
 */
#include <windows.h>

#include <vector>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/win32/wide.h"

namespace vx::fs {

using win32::file_api_path;
using win32::narrow;
using win32::widen;

std::optional<std::uint32_t> attributes(const std::string& path) {
    // An empty path counts as missing without asking the system, so nothing is noted for it.
    if (path.empty()) return std::nullopt;
    DWORD a = GetFileAttributesW(file_api_path(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        error::note_system();
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(a);
}

// Any failure to read attributes, including a refusal of access, counts as not existing.
bool exists(const std::string& path) { return attributes(path).has_value(); }

Kind kind(const std::string& path) {
    auto a = attributes(path);
    if (!a) return Kind::missing;
    // Folder is tested before device, so an entry carrying both bits is reported as a folder.
    if (*a & FILE_ATTRIBUTE_DIRECTORY) return Kind::folder;
    if (*a & FILE_ATTRIBUTE_DEVICE) return Kind::device;
    return Kind::file;
}

std::optional<std::uint64_t> size_of(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A folder gives nullopt, the same as a failed query.
    if (!GetFileAttributesExW(file_api_path(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return std::nullopt;
    }
    // The size arrives as two 32-bit halves; high 1 and low 5 make 4294967301 bytes.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool is_directory(const std::string& path) {
    auto a = attributes(path);
    return a && (*a & kDirectory);
}

bool remove_file(const std::string& path) {
    return !fault::fails(fault::Op::remove) &&
           error::noted(DeleteFileW(file_api_path(path).c_str()) != 0);
}

bool rename(const std::string& from, const std::string& to, bool replace) {
    // Without MOVEFILE_REPLACE_EXISTING a taken name is refused on every file system.
    if (fault::fails(fault::Op::rename)) return false;
    // With replace false, a rename onto an existing name fails and the system's reason is noted.
    return error::noted(MoveFileExW(file_api_path(from).c_str(), file_api_path(to).c_str(),
                                    replace ? MOVEFILE_REPLACE_EXISTING : 0) != 0);
}

bool create_directory(const std::string& path) {
    // An empty path is refused before any system call, and nothing is noted for it.
    return !path.empty() &&
           error::noted(CreateDirectoryW(file_api_path(path).c_str(), nullptr) != 0);
}

bool remove_directory(const std::string& path) {
    return !fault::fails(fault::Op::remove) &&
           error::noted(RemoveDirectoryW(file_api_path(path).c_str()) != 0);
}

// FindFirstFileW already returns the first match, so it is kept in first until the first call to
// next hands it out.
struct DirectoryReader::Impl {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW first{};
    bool have_first = false;
    bool empty = false;  // a folder in which the pattern matches nothing at all
    // The destructor closes any open search, so a reader dropped halfway through a listing does
    // not keep its handle.
    ~Impl() { close(); }
    void close() {
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
        find = INVALID_HANDLE_VALUE;
        have_first = false;
        empty = false;
    }
};

DirectoryReader::DirectoryReader() : impl_(std::make_unique<Impl>()) {}
DirectoryReader::~DirectoryReader() = default;

bool DirectoryReader::open(const std::string& folder) {
    impl_->close();
    // The pattern is the folder with one trailing separator plus "*", which matches every entry,
    // including "." and ".." where the folder has them.
    std::wstring pattern = file_api_path(path::add_trailing_separator(folder)) + L"*";
    impl_->find = FindFirstFileW(pattern.c_str(), &impl_->first);
    impl_->have_first = impl_->find != INVALID_HANDLE_VALUE;
    if (!impl_->have_first && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // A drive root has no "." and "..": when it is empty, nothing matches, and that is an
        // empty listing, not a failure.
        DWORD a = GetFileAttributesW(file_api_path(folder).c_str());
        impl_->empty = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
        // A path that is not a folder makes the open fail.
        return impl_->empty;
    }
    return impl_->have_first;
}

DirectoryReader::Next DirectoryReader::next(DirEntry& out) {
    // An empty listing ends at once without touching the invalid handle.
    if (impl_->empty) return Next::end;
    // Calling next without a successful open reports an error.
    if (impl_->find == INVALID_HANDLE_VALUE) return Next::error;
    WIN32_FIND_DATAW data;
    if (impl_->have_first) {
        data = impl_->first;
        impl_->have_first = false;
    } else if (!FindNextFileW(impl_->find, &data)) {
        // The last error tells the normal end of the listing apart from a failure.
        return GetLastError() == ERROR_NO_MORE_FILES ? Next::end : Next::error;
    }
    out.name = narrow(data.cFileName);
    out.attributes = data.dwFileAttributes;
    return Next::entry;
}

std::optional<FileId> identity(const std::string& path) {
    // Backup semantics open folders too; following links gives the folder a link leads to.
    HANDLE h = CreateFileW(file_api_path(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Access 0 with every share mode asks only for metadata, so files that others hold open can
    // still be identified.
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    BOOL ok = GetFileInformationByHandle(h, &info);
    // The handle is closed before the result is checked, so it is released on both outcomes.
    CloseHandle(h);
    if (!ok) return std::nullopt;
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<std::string> environment_variable(const std::string& name) {
    std::wstring wname = widen(name);
    // A first call with no buffer returns the size needed, including the terminating zero.
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) {
        // Zero for any other reason gives an empty string rather than nullopt.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::vector<wchar_t> buf(n);
    n = GetEnvironmentVariableW(wname.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    // The second call returns the length without the terminator, so the converted text stops
    // before it.
    return narrow(buf.data(), n);
}

std::string program_directory() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        // The buffer doubles from MAX_PATH until the name fits with room to spare; a returned
        // length equal to the buffer size means the name was cut off.
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::string();
        if (n < buf.size()) {
            std::string exe = narrow(buf.data(), n);
            if (exe.rfind("\\\\?\\", 0) == 0) exe.erase(0, 4);
            return path::remove_trailing_separator(path::folder(exe));
        }
        buf.resize(buf.size() * 2);
    }
}

std::string working_directory() {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    // The first call gives the size including the terminator, and one more slot is allotted.
    std::vector<wchar_t> buf(n + 1);
    n = GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
    return narrow(buf.data(), n);
}

bool set_working_directory(const std::string& path) {
    return SetCurrentDirectoryW(widen(path).c_str()) != 0;
}

std::string temp_directory() {
    wchar_t buf[MAX_PATH + 2];
    DWORD n = GetTempPathW(MAX_PATH + 2, buf);
    // A failed call, or one needing more than MAX_PATH + 1 characters, falls back to a fixed
    // folder.
    if (n == 0 || n > MAX_PATH + 1) return "C:\\Windows\\Temp";
    return path::remove_trailing_separator(narrow(buf, n));
}

std::uint32_t process_id() { return GetCurrentProcessId(); }

bool process_alive(std::uint32_t pid) {
    // Process id 0 is never reported as alive.
    if (pid == 0) return false;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to look at
    DWORD code = 0;
    // A process counts as running only while its exit code reads STILL_ACTIVE; a process that has
    // ended can still be opened, so opening alone proves nothing.
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
}

}  // namespace vx::fs
