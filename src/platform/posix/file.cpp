/*
 * Implements File on POSIX through a descriptor kept in handle_, which is -1 while closed. open
 * accepts only a regular file, or anything but a folder for read_any, and every other method works
 * on that descriptor. Reads loop until the requested bytes are in or the file ends, and writes go
 * out in pieces of at most kWritePiece bytes. Failures are recorded through error::note_system or
 * error::note before false comes back, and open, read and write first ask fault::fails whether to
 * fail at once.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/file.h"

namespace vx {

namespace {
constexpr std::size_t kWritePiece = std::size_t{1} << 20;
}  // namespace

bool File::open(const std::string& path, Access access, Disposition disposition, Privacy privacy) {
    // Closing first keeps a reopened File from holding on to its earlier descriptor.
    close();
    if (fault::fails(fault::Op::open)) return false;
    const bool any = access == Access::read_any;
    // O_CLOEXEC keeps the descriptor out of any program this process executes.
    int flags = O_CLOEXEC;
    // Only write_exclusive opens for writing; every other access opens for reading.
    flags |= access == Access::write_exclusive ? O_WRONLY : O_RDONLY;
    // Opening a pipe waits for its other end; only a caller that asks for one may wait.
    if (!any) flags |= O_NONBLOCK;
    // create_always empties an existing file, open_always makes the file only when it is missing,
    // and create_new fails with EEXIST when the name exists. Any other disposition adds no flag,
    // so a missing file makes open fail.
    if (disposition == Disposition::create_always) flags |= O_CREAT | O_TRUNC;
    if (disposition == Disposition::open_always) flags |= O_CREAT;
    if (disposition == Disposition::create_new) flags |= O_CREAT | O_EXCL;
    // The process umask narrows these bits further, so 0666 under a umask of 022 gives 0644.
    const mode_t mode = privacy == Privacy::owner_only ? 0600 : 0666;
    int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0) {
        error::note_system();
        return false;
    }
    // fstat on the descriptor checks the very object that was opened, not whatever the path names
    // a moment later.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error::note_system();
        ::close(fd);
        return false;
    }
    // A folder is always refused. Without read_any only a regular file passes, so a pipe, socket
    // or device is accepted only for read_any.
    if (S_ISDIR(st.st_mode) || (!any && !S_ISREG(st.st_mode))) {
        error::note(S_ISDIR(st.st_mode)    ? "It is a folder"
                    : S_ISFIFO(st.st_mode) ? "It is a named pipe, not a file"
                    : S_ISSOCK(st.st_mode) ? "It is a socket, not a file"
                                           : "It is a device, not a file");
        ::close(fd);
        return false;
    }
    // O_NONBLOCK stays: it means nothing to a regular file's reads and writes.
    handle_ = fd;
    return true;
}

bool File::is_open() const { return handle_ >= 0; }

void File::close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

bool File::seek(std::int64_t offset, Origin origin) {
    if (!is_open()) return false;
    int whence = origin == Origin::begin     ? SEEK_SET
                 : origin == Origin::current ? SEEK_CUR
                                             : SEEK_END;
    // Success is any non-negative new position; the position itself is not handed back.
    return ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), whence) >= 0;
}

namespace {

// Reads until n bytes are in or the file ends; 'next' reads at most 'left' bytes at 'done'.
template <typename Next>
bool read_fully(char* p, std::size_t n, std::size_t& got, Next next) {
    // EINTR retries the same step. A zero read means the end, which still returns true with got
    // below n: asking for 100 bytes of a 40-byte file gives got 40 and true.
    while (got < n) {
        ssize_t r = next(p + got, n - got, got);
        if (r < 0) {
            if (errno == EINTR) continue;
            error::note_system();
            return false;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace

bool File::read(void* data, std::size_t n, std::size_t& got) {
    got = 0;
    if (!is_open() || fault::fails(fault::Op::read)) return false;
    const int fd = static_cast<int>(handle_);
    return read_fully(static_cast<char*>(data), n, got,
                      [fd](char* p, std::size_t left, std::size_t) { return ::read(fd, p, left); });
}

bool File::read_at(std::uint64_t offset, void* data, std::size_t n, std::size_t& got) {
    got = 0;
    // The offset must fit the signed off_t that pread takes.
    if (!is_open() || offset > static_cast<std::uint64_t>(INT64_MAX) ||
        fault::fails(fault::Op::read)) {
        return false;
    }
    const int fd = static_cast<int>(handle_);
    return read_fully(static_cast<char*>(data), n, got,
                      [fd, offset](char* p, std::size_t left, std::size_t done) {
                          // pread reads at offset + done and leaves the descriptor's own position
                          // unchanged.
                          return ::pread(fd, p, left, static_cast<off_t>(offset + done));
                      });
}

bool File::write(const void* data, std::size_t n) {
    if (!is_open() || fault::fails(fault::Op::write)) return false;
    // Only the first 'fits' bytes are written. When fits is below n, the rest is reported as
    // ENOSPC and false comes back: with n 10 and fits 4, four bytes go out and the call fails.
    const std::size_t fits = fault::room(n);
    auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < fits) {
        // In pieces of 1 MiB: one write of a whole 10 MiB block at times stalls for a tenth of a
        // second in the kernel here, where pieces go through steadily.
        const std::size_t piece = std::min<std::size_t>(fits - done, kWritePiece);
        ssize_t r = ::write(static_cast<int>(handle_), p + done, piece);
        if (r < 0) {
            if (errno == EINTR) continue;
            error::note_system();
            return false;
        }
        // A short write just advances done, and the loop sends the remainder.
        done += static_cast<std::size_t>(r);
    }
    if (fits < n) {
        errno = ENOSPC;
        error::note_system();
    }
    return fits == n;
}

std::optional<std::uint64_t> File::size() const {
    struct stat st;
    if (!is_open() || ::fstat(static_cast<int>(handle_), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool File::sync() {
    if (is_open() && ::fsync(static_cast<int>(handle_)) == 0) return true;
    error::note_system();
    return false;
}

std::optional<fs::FileId> File::identity() const {
    struct stat st;
    if (!is_open() || ::fstat(static_cast<int>(handle_), &st) != 0) return std::nullopt;
    // Device and inode together name one file, so two paths or links to the same file give equal
    // identities.
    return fs::FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace vx
