/*
 * Wraps a Win32 file handle, kept as an integer, in a File that opens, reads, writes, seeks, syncs
 * and identifies the file. Every operation checks is_open first, and open, read, read_at and write
 * also ask fault::fails, so injected failures take the same path as real ones. Failures are mostly
 * recorded through error::note_system. open closes any earlier handle before trying. read moves
 * the handle's shared file pointer, while read_at reads at an explicit offset and leaves the
 * pointer alone.
 */
#include <windows.h>

#include <algorithm>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/file.h"
#include "platform/win32/wide.h"

namespace vx {

namespace {
HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
// is_open compares against this value, and close stores it, so a closed File and a failed
// CreateFileW look the same.
constexpr std::intptr_t kClosed = -1;  // INVALID_HANDLE_VALUE
}  // namespace

bool File::open(const std::string& path, Access access, Disposition disposition, Privacy) {
    close();
    if (fault::fails(fault::Op::open)) return false;
    // Every access except write_exclusive opens for reading and lets other readers share the file;
    // the writer shares with nobody, so no other handle can open the file while it writes.
    const bool reading = access != Access::write_exclusive;
    DWORD desired = reading ? GENERIC_READ : GENERIC_WRITE;
    DWORD share = reading ? FILE_SHARE_READ : 0;
    // Any disposition not named here falls through to OPEN_ALWAYS.
    DWORD how = disposition == Disposition::open_existing   ? OPEN_EXISTING
                : disposition == Disposition::create_always ? CREATE_ALWAYS
                : disposition == Disposition::create_new    ? CREATE_NEW
                                                            : OPEN_ALWAYS;
    HANDLE h = CreateFileW(win32::file_api_path(path).c_str(), desired, share, nullptr, how,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // The system's reason is noted first; for a folder, the check below then adds its own
        // plainer note.
        error::note_system();
        // A folder cannot be opened as a file: say that rather than "access denied".
        const DWORD a = GetFileAttributesW(win32::file_api_path(path).c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
            error::note("It is a folder");
        }
        return false;
    }
    // A device ("C:\\x\\nul", "COM1") or a pipe is no file to crypt or decrypt.
    if (access != Access::read_any && GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        error::note("It is a device, not a file");
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool File::is_open() const { return handle_ != kClosed; }

void File::close() {
    if (is_open()) CloseHandle(as_handle(handle_));
    handle_ = kClosed;
}

bool File::seek(std::int64_t offset, Origin origin) {
    if (!is_open()) return false;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    DWORD method = origin == Origin::begin     ? FILE_BEGIN
                   : origin == Origin::current ? FILE_CURRENT
                                               : FILE_END;
    return SetFilePointerEx(as_handle(handle_), distance, nullptr, method) != 0;
}

bool File::read(void* data, std::size_t n, std::size_t& got) {
    got = 0;
    if (!is_open() || fault::fails(fault::Op::read)) return false;
    auto* p = static_cast<char*>(data);
    while (got < n) {
        // ReadFile takes a DWORD length, so each call asks for at most 1 GiB (1u << 30); a 3 GiB
        // request becomes three calls.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - got, 1u << 30));
        DWORD r = 0;
        if (!ReadFile(as_handle(handle_), p + got, chunk, &r, nullptr)) {
            error::note_system();
            return false;
        }
        // A zero-byte read means end of file: the method still returns true, with got smaller than
        // n.
        if (r == 0) break;
        got += r;
    }
    return true;
}

bool File::read_at(std::uint64_t offset, void* data, std::size_t n, std::size_t& got) {
    got = 0;
    if (!is_open() || fault::fails(fault::Op::read)) return false;
    auto* p = static_cast<char*>(data);
    while (got < n) {
        // An offset in the request makes the read positional; one handle serves two threads.
        OVERLAPPED at{};
        // Each chunk works out its absolute offset as the start plus the bytes already read, then
        // splits it into the low and high 32 bits that OVERLAPPED holds.
        const std::uint64_t where = offset + got;
        at.Offset = static_cast<DWORD>(where);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - got, 1u << 30));
        DWORD r = 0;
        if (!ReadFile(as_handle(handle_), p + got, chunk, &r, &at)) {
            // A positional read at or past the end fails with ERROR_HANDLE_EOF instead of
            // returning zero bytes; that case ends the loop as a short, successful read.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            error::note_system();
            return false;
        }
        if (r == 0) break;
        got += r;
    }
    return true;
}

bool File::write(const void* data, std::size_t n) {
    if (!is_open() || fault::fails(fault::Op::write)) return false;
    // Only fits bytes are written; if that is less than n, the shortfall is reported below as a
    // full disk.
    const std::size_t fits = fault::room(n);
    auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < fits) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(fits - done, 1u << 30));
        DWORD w = 0;
        // A write that reports zero bytes counts as a failure, so the loop cannot spin without
        // progress.
        if (!WriteFile(as_handle(handle_), p + done, chunk, &w, nullptr) || w == 0) {
            error::note_system();
            return false;
        }
        done += w;
    }
    if (fits < n) {
        SetLastError(ERROR_DISK_FULL);
        error::note_system();
    }
    // The result is true only when every requested byte was written.
    return fits == n;
}

std::optional<std::uint64_t> File::size() const {
    LARGE_INTEGER s;
    // A closed file or a failed query gives nullopt; nothing is noted here.
    if (!is_open() || !GetFileSizeEx(as_handle(handle_), &s)) return std::nullopt;
    return static_cast<std::uint64_t>(s.QuadPart);
}

bool File::sync() {
    if (is_open() && FlushFileBuffers(as_handle(handle_))) return true;
    error::note_system();
    return false;
}

std::optional<fs::FileId> File::identity() const {
    BY_HANDLE_FILE_INFORMATION info;
    if (!is_open() || !GetFileInformationByHandle(as_handle(handle_), &info)) return std::nullopt;
    // The volume serial number and the 64-bit file index, joined from its two halves, identify the
    // file regardless of the path used to reach it.
    return fs::FileId{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace vx
