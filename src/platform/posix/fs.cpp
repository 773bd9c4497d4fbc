/*
 * Implements the file-system queries and changes on POSIX, reporting in the attribute bits
 * kDirectory, kReparsePoint, kReadOnly and kHidden. stat follows links and lstat does not, so a
 * path is described by what it leads to and marked as a link on the side. Failures are recorded
 * through error::note_system, error::note or error::noted, and fault::fails and fault::no_links
 * can force the failing or fallback routes. DirectoryReader keeps an open DIR together with its
 * folder name, so that each entry can be examined by its full path.
 */
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace vx::fs {

namespace {

// Read-only means the owner's write bit is clear. Hidden means the name starts with a dot, except
// for "." and "..": ".profile" is hidden and "." is not.
std::uint32_t attributes_of(const std::string& name, const struct stat& st, bool link) {
    std::uint32_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= kDirectory;
    if (link) a |= kReparsePoint;
    if ((st.st_mode & S_IWUSR) == 0) a |= kReadOnly;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= kHidden;
    return a;
}

}  // namespace

std::optional<std::uint32_t> attributes(const std::string& path) {
    struct stat st;
    // A dangling link fails stat and so reports nothing; lstat only adds the link mark.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        error::note_system();
        return std::nullopt;
    }
    struct stat lst;
    bool link = ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    return attributes_of(path::name(path), st, link);
}

bool exists(const std::string& path) { return attributes(path).has_value(); }

// Anything that is not a folder, regular file, pipe or socket counts as a device, as character and
// block devices do.
Kind kind(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        error::note_system();
        return Kind::missing;
    }
    if (S_ISDIR(st.st_mode)) return Kind::folder;
    if (S_ISREG(st.st_mode)) return Kind::file;
    if (S_ISFIFO(st.st_mode)) return Kind::pipe;
    if (S_ISSOCK(st.st_mode)) return Kind::socket;
    return Kind::device;
}

std::optional<std::uint64_t> size_of(const std::string& path) {
    struct stat st;
    // Folders have no size here; a link reports the size of its target.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool is_directory(const std::string& path) {
    auto a = attributes(path);
    return a && (*a & kDirectory);
}

bool remove_file(const std::string& path) {
    if (fault::fails(fault::Op::remove)) return false;
    struct stat st;
    // lstat means a link to a folder is unlinked as a link, while a real folder is refused.
    if (::lstat(path.c_str(), &st) != 0) return error::noted(false);
    if (S_ISDIR(st.st_mode)) {
        error::note("It is a folder");
        return false;
    }
    return error::noted(::unlink(path.c_str()) == 0);
}

namespace {

// The file system cannot do what was asked in one step (rather than: the name is taken).
bool unsupported(int error) {
    // EPERM and EMLINK count as well, because some file systems answer a hard link with them;
    // those cases then fall through to the last route.
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EPERM || error == EMLINK;
}

}  // namespace

bool rename(const std::string& from, const std::string& to, bool replace) {
    if (fault::fails(fault::Op::rename)) return false;
    // With replace, a plain rename overwrites whatever holds the target name.
    if (replace) return error::noted(::rename(from.c_str(), to.c_str()) == 0);
    if (!fault::no_links()) {
        // In one step where the file system can refuse a taken name itself; else through a hard
        // link, which refuses a taken name too.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (!unsupported(errno)) return error::noted(false);
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());  // the new name is in place whatever happens to the old one
            return true;
        }
        if (!unsupported(errno)) return error::noted(false);
    }
    // Neither (FAT, exFAT, many shares): only a name that is free at this moment is taken.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return error::noted(false);
    }
    // Any answer other than ENOENT, such as EACCES, leaves the name's state unknown, so the rename
    // is not tried.
    if (errno != ENOENT) return error::noted(false);
    return error::noted(::rename(from.c_str(), to.c_str()) == 0);
}

bool create_directory(const std::string& path) {
    // An empty path fails without noting an error; the mode is narrowed by the umask.
    return !path.empty() && error::noted(::mkdir(path.c_str(), 0777) == 0);
}

bool remove_directory(const std::string& path) {
    // rmdir removes only an empty folder.
    return !fault::fails(fault::Op::remove) && error::noted(::rmdir(path.c_str()) == 0);
}

struct DirectoryReader::Impl {
    DIR* dir = nullptr;
    std::string folder;
    ~Impl() {
        if (dir) ::closedir(dir);
    }
};

DirectoryReader::DirectoryReader() : impl_(std::make_unique<Impl>()) {}
DirectoryReader::~DirectoryReader() = default;

// A previous listing is closed first. On failure dir stays null, so next then returns error.
bool DirectoryReader::open(const std::string& folder) {
    if (impl_->dir) ::closedir(impl_->dir);
    impl_->folder = folder;
    impl_->dir = ::opendir(folder.c_str());
    return impl_->dir != nullptr;
}

DirectoryReader::Next DirectoryReader::next(DirEntry& out) {
    if (!impl_->dir) return Next::error;
    // readdir returns null both at the end and on an error, and only a reset errno tells the two
    // apart.
    errno = 0;
    struct dirent* e = ::readdir(impl_->dir);
    if (!e) return errno == 0 ? Next::end : Next::error;
    // The "." and ".." entries come back like any other; nothing here skips them.
    out.name = e->d_name;
    std::string full = path::join(impl_->folder, out.name);
    struct stat st;
    struct stat lst;
    bool have_lst = ::lstat(full.c_str(), &lst) == 0;
    // Attributes come from the target, and the link mark comes from lstat; when neither call
    // works, the entry is still listed with no attributes.
    if (::stat(full.c_str(), &st) == 0) {
        out.attributes = attributes_of(out.name, st, have_lst && S_ISLNK(lst.st_mode));
    } else if (have_lst) {  // a dangling link: listed, but nothing behind it
        out.attributes = attributes_of(out.name, lst, true);
    } else {
        out.attributes = 0;
    }
    return Next::entry;
}

std::optional<FileId> identity(const std::string& path) {
    struct stat st;
    // stat follows links, so a link and its target give the same identity.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<std::string> environment_variable(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string program_directory() {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        // readlink neither ends the text nor reports truncation, so a result that fills the buffer
        // is retried with twice the room: 4096 bytes filled becomes a buffer of 8192.
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        // When /proc/self/exe cannot be read, the working directory stands in for the program's
        // directory.
        if (n < 0) return working_directory();
        if (static_cast<std::size_t>(n) < buf.size()) {
            return path::remove_trailing_separator(path::folder(std::string(buf.data(), n)));
        }
        buf.resize(buf.size() * 2);
    }
}

std::string working_directory() {
    std::vector<char> buf(PATH_MAX);
    while (!::getcwd(buf.data(), buf.size())) {
        // Only ERANGE, a buffer too small, grows the buffer; any other error gives an empty
        // string.
        if (errno != ERANGE) return std::string();
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

bool set_working_directory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string temp_directory() {
    auto v = environment_variable("TMPDIR");
    // TMPDIR is used without its trailing separator; when it is unset or empty, /tmp is used.
    return (v && !v->empty()) ? path::remove_trailing_separator(*v) : std::string("/tmp");
}

std::uint32_t process_id() {
    // The id is read at the first call and kept from then on.
    static const auto pid = static_cast<std::uint32_t>(::getpid());
    return pid;
}

bool process_alive(std::uint32_t pid) {
    // Signal 0 checks for the process and sends nothing. Pid 0 and values above INT_MAX are
    // refused, since kill would read them as process groups.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
    // EPERM means the process exists but belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace vx::fs
