/*
 * Builds and checks the list of paths chosen for an operation. select_paths drops repeats and
 * items already inside another chosen folder, then walks each item. Files go into the list, and
 * folders go in with a trailing separator; special or unlistable entries are recorded as problems
 * instead. Later checks over the finished list total the sizes, test whether the target is a
 * source or lies inside one, require every entry to sit under the first entry's folder, and test
 * whether names can be stored. Entries are compared by file identity rather than by text.
 */
#include "selection/file_list.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "format/format.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "texts/messages.h"

namespace vx {

std::string base_folder(const std::string& first) {
    if (path::ends_with_separator(first)) {
        // A folder: its parent, up to the last separator that is not its final character.
        for (std::size_t i = first.size() - 1; i-- > 0;) {
            if (path::is_separator(first[i])) return first.substr(0, i + 1);
        }
        // With no earlier separator, only the first character is kept.
        return first.substr(0, 1);
    }
    return path::folder(first);
}

std::string relative_path(const std::string& entry, const std::string& base) {
    // An entry that does not start with base is returned whole.
    return entry.compare(0, base.size(), base) == 0 ? entry.substr(base.size()) : entry;
}

namespace {

void add(FileList& list, WorkerContext& context, const std::string& p, bool recurse,
         std::vector<fs::FileId>& ancestors, Problems& problems) {
    // A cancelled walk ends here rather than by force, which could leave the list half-changed.
    if (context.stop_requested()) return;
    context.report_text("Selecting file: " + p);
    switch (fs::kind(p)) {
        case fs::Kind::missing:
            problems.push_back({Problem::Kind::missing, p, error::last()});
            return;
        case fs::Kind::pipe: problems.push_back({Problem::Kind::pipe, p, ""}); return;
        case fs::Kind::socket: problems.push_back({Problem::Kind::socket, p, ""}); return;
        case fs::Kind::device: problems.push_back({Problem::Kind::device, p, ""}); return;
        case fs::Kind::file: list.push_back(p); return;
        case fs::Kind::folder: break;
    }
    // Without recursion a folder is listed as given, with no trailing separator added.
    if (!recurse) {
        list.push_back(p);
        return;
    }
    const std::string folder = path::add_trailing_separator(p);
    // A walked folder is listed with a trailing separator, ahead of its contents.
    list.push_back(folder);

    // A link that leads back to a folder being walked is listed but not entered again.
    auto id = fs::identity(folder);
    // If the folder's identity cannot be read, the loop check is skipped for it.
    if (id) {
        for (const auto& a : ancestors) {
            if (a == *id) return;
        }
    }

    fs::DirectoryReader reader;
    std::vector<std::string> names;
    bool listed = reader.open(folder);
    if (listed) {
        fs::DirEntry e;
        fs::DirectoryReader::Next n;
        while ((n = reader.next(e)) == fs::DirectoryReader::Next::entry) names.push_back(e.name);
        // Names are gathered before any is walked, and only a clean end counts as listed; after a
        // read error the folder stays in the list but its contents are skipped and it is reported
        // as unlisted.
        listed = n == fs::DirectoryReader::Next::end;
    }
    if (!listed) {
        problems.push_back({Problem::Kind::unlisted, folder, error::last()});
        return;
    }
    // ancestors holds only the folders on the current walk path: each is pushed before descending
    // and popped afterwards.
    if (id) ancestors.push_back(*id);
    for (const auto& name : names) {
        if (name == "." || name == "..") continue;
        add(list, context, folder + name, true, ancestors, problems);
    }
    if (id) ancestors.pop_back();
}

std::string problem_text(const Problem& p) {
    switch (p.kind) {
        case Problem::Kind::missing: return msg::problem_missing(p.path);
        case Problem::Kind::unlisted: return msg::problem_unlisted(p.path);
        case Problem::Kind::pipe: return msg::problem_special(p.path, "a named pipe");
        case Problem::Kind::socket: return msg::problem_special(p.path, "a socket");
        case Problem::Kind::device: return msg::problem_special(p.path, "a device");
        case Problem::Kind::unstorable: return msg::problem_unstorable(p.path);
    }
    return std::string();
}

// The problem's line, with the system's reason in brackets before its full stop.
std::string problem_line(const Problem& p) {
    std::string line = problem_text(p);
    if (p.cause.empty()) return line;
    // The closing full stop is removed so the cause goes inside the sentence: "X is missing." with
    // cause "denied" becomes "X is missing (denied)."
    line.pop_back();
    return line + " (" + p.cause + ").";
}

Problems name_problems(const FileList& list) {
    Problems problems;
    if (list.empty()) return problems;
    // Every entry is made relative to the first entry's base folder before its stored form is
    // checked.
    const std::string base = base_folder(list.front());
    for (const auto& entry : list) {
        auto stored = to_stored_path(relative_path(entry, base));
        if (!stored || !is_safe_relative_path(*stored)) {
            problems.push_back({Problem::Kind::unstorable, entry, ""});
        }
    }
    return problems;
}

std::string problems_message(const Problems& problems) {
    constexpr std::size_t kNamed = 20;
    std::vector<std::string> lines;
    // At most 20 problems are named; with 25, the message lists 20 and counts 5 more.
    for (std::size_t i = 0; i < problems.size() && i < kNamed; ++i) {
        lines.push_back(problem_line(problems[i]));
    }
    return msg::selection_refused(lines, problems.size() - lines.size());
}

}  // namespace

void add_path(FileList& list, WorkerContext& context, const std::string& p, bool recurse,
              Problems& problems) {
    std::vector<fs::FileId> ancestors;
    add(list, context, p, recurse, ancestors, problems);
}

std::vector<std::string> distinct_items(const std::vector<std::string>& paths) {
    // Each item's identity and those of the folders above it.
    struct Item {
        std::optional<fs::FileId> id;
        std::vector<fs::FileId> above;
        bool folder = false;
    };
    std::vector<Item> items;
    for (const auto& p : paths) {
        Item item;
        item.id = fs::identity(p);
        item.folder = fs::is_directory(p);
        // Climbs from the item's folder towards the root, collecting every identity that can be
        // read, and stops when path::folder returns the same path.
        for (std::string f = path::folder(p); !f.empty();) {
            if (auto id = fs::identity(f)) item.above.push_back(*id);
            const std::string up = path::folder(f);
            if (up == f) break;
            f = up;
        }
        items.push_back(std::move(item));
    }
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        bool drop = false;
        // An item that cannot be identified is dropped only if the same text was already kept.
        if (!items[i].id) {  // nothing there: a repeat by its name only
            drop = std::find(kept.begin(), kept.end(), paths[i]) != kept.end();
        }
        for (std::size_t j = 0; j < paths.size() && !drop; ++j) {
            if (i == j || !items[j].id) continue;
            const auto& other = *items[j].id;
            const bool inside =
                items[j].folder && std::find(items[i].above.begin(), items[i].above.end(), other) !=
                                       items[i].above.end();
            // An item is dropped when it lies inside another chosen folder, or when an earlier
            // item has the same identity; of two equal items the first one stays.
            drop = inside || (j < i && items[i].id == other);
        }
        if (!drop) kept.push_back(paths[i]);
    }
    return kept;
}

std::vector<std::string> select_paths(FileList& list, WorkerContext& context,
                                      const std::vector<std::string>& paths, Problems& problems) {
    std::vector<std::string> items = distinct_items(paths);
    for (const auto& p : items) add_path(list, context, p, true, problems);
    return items;
}

SelectionSize selection_size(const FileList& list) {
    SelectionSize total;
    for (const auto& entry : list) {
        // Folder entries end with a separator and add no bytes.
        if (path::ends_with_separator(entry)) continue;
        const std::uint64_t size = fs::size_of(entry).value_or(0);
        // A missing file counts as size 0. A size of 2 * kBlockSize + 5 adds 2 * kBlockSize + 8 to
        // data, and an empty file adds nothing.
        total.bytes += size;
        // Whole blocks, then the last one; each padded to 8 bytes.
        total.data += size / kBlockSize * kBlockSize + (size % kBlockSize + 7) / 8 * 8;
    }
    return total;
}

std::optional<std::string> target_conflict(const FileList& list, const std::string& target,
                                           bool sources_go) {
    // Without a target identity no source file can match the target, but folders are still checked
    // by ancestry below.
    const auto target_id = fs::identity(target);
    std::vector<std::pair<fs::FileId, std::string>> folders;
    for (const auto& e : list) {
        if (path::ends_with_separator(e)) {
            // Folders count only when the sources go away.
            if (!sources_go) continue;
            if (auto id = fs::identity(e)) folders.emplace_back(*id, e);
        } else if (target_id) {
            auto id = fs::identity(e);
            if (id && *id == *target_id) return msg::target_is_source(target);
        }
    }
    // Walks up from the target's folder; if any of those folders is a listed source folder, the
    // target lies inside a source.
    for (std::string f = path::folder(target); !f.empty();) {
        if (auto id = fs::identity(f)) {
            for (const auto& [folder_id, entry] : folders) {
                if (folder_id == *id) return msg::target_inside_source(target, entry);
            }
        }
        std::string up = path::folder(f);
        if (up == f) break;
        f = up;
    }
    return std::nullopt;
}

bool same_folder_rule(const FileList& list, WorkerContext& context) {
    if (list.empty()) return true;
    const std::string base = base_folder(list.front());
    for (const auto& entry : list) {
        // This is a plain text prefix test: an entry not starting with the first entry's base
        // folder makes the user see a warning, and false is returned.
        if (entry.compare(0, base.size(), base) != 0) {
            context.ask({msg::not_one_folder(), msg::kWarning, mb::kWarning, Owner::main_window});
            return false;
        }
    }
    return true;
}

std::optional<std::string> selection_refusal(const FileList& list, Problems problems,
                                             bool crypting) {
    // Name checks are added only when crypting; problems is taken by value, so the caller's list
    // is left unchanged.
    if (crypting) {
        const Problems names = name_problems(list);
        problems.insert(problems.end(), names.begin(), names.end());
    }
    if (problems.empty()) return std::nullopt;
    return problems_message(problems);
}

}  // namespace vx
