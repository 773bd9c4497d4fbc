/*
 * Makes and recognises the runs' temporary files. create_temporary joins a fixed head, this
 * process's id and a counter shared by the whole process, and opens the name with create-new, so
 * an existing file is never taken. temporary_owner reads the id back out of a name, and
 * remove_stale_temporaries deletes the files whose process has ended.
 */
#include "crypt/temporary.h"

#include <atomic>
#include <vector>

#include "platform/file.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace vx {

namespace {

constexpr char kHead[] = ".vx-";
constexpr char kTail[] = ".tmp";

std::atomic<std::uint32_t> g_serial{0};

bool all_digits(const std::string& s) {
    // At most ten digits, so stoull below cannot overflow; an id above 0xFFFFFFFF is refused after
    // it.
    if (s.empty() || s.size() > 10) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> create_temporary(const std::string& folder, File* file) {
    // An empty folder is the working folder, as it is for a relative name.
    const std::string head =
        (folder.empty() ? std::string() : path::add_trailing_separator(folder)) + kHead +
        std::to_string(fs::process_id()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = head + std::to_string(++g_serial) + kTail;
        File f;
        if (f.open(name, File::Access::write_exclusive, File::Disposition::create_new)) {
            if (file) *file = std::move(f);
            return name;
        }
        // A name that is already taken moves on to the next serial, for at most 100 tries.
        if (!fs::exists(name)) return std::nullopt;  // not a name taken: the folder refuses
    }
    return std::nullopt;
}

std::optional<std::uint32_t> temporary_owner(const std::string& name) {
    const std::size_t head = sizeof kHead - 1;
    const std::size_t tail = sizeof kTail - 1;
    if (name.size() <= head + tail || name.compare(0, head, kHead) != 0 ||
        name.compare(name.size() - tail, tail, kTail) != 0) {
        return std::nullopt;
    }
    // Example: ".vx-1234-7.tmp" leaves "1234-7", which splits at the dash into owner 1234 and
    // serial 7.
    const std::string middle = name.substr(head, name.size() - head - tail);
    const std::size_t dash = middle.find('-');
    if (dash == std::string::npos || !all_digits(middle.substr(0, dash)) ||
        !all_digits(middle.substr(dash + 1))) {
        return std::nullopt;
    }
    const unsigned long long pid = std::stoull(middle.substr(0, dash));
    if (pid > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(pid);
}

void remove_stale_temporaries(const std::string& folder) {
    fs::DirectoryReader reader;
    if (!reader.open(folder.empty() ? "." : folder)) return;
    std::vector<std::string> stale;
    fs::DirEntry e;
    while (reader.next(e) == fs::DirectoryReader::Next::entry) {
        if (e.is_directory()) continue;
        auto owner = temporary_owner(e.name);
        // This process's own files stay, and so do those of a live process. Names are collected
        // first and removed only after the listing ends, so the folder does not change while it is
        // being read.
        if (owner && *owner != fs::process_id() && !fs::process_alive(*owner)) {
            stale.push_back(e.name);
        }
    }
    for (const auto& name : stale)
        fs::remove_file(folder.empty() ? name : path::join(folder, name));
}

}  // namespace vx
