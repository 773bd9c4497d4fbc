#pragma once
// The selection: an ordered list of full paths, all from one folder. A folder is an entry of its
// own ending in the separator, followed by everything found below it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "worker/context.h"

namespace vx {

using FileList = std::vector<std::string>;

// The folder the relative paths are taken from, derived from the first entry: for a folder its
// parent (up to and including the last separator that is not its final character; its first
// character when there is none), for a file its drive and folder part.
std::string base_folder(const std::string& first_entry);

// The entry with the base folder cut off its front.
std::string relative_path(const std::string& entry, const std::string& base);

// What is wrong with a selection. Only files and folders can be crypted, and only under names a
// container can store.
struct Problem {
    enum class Kind { missing, unlisted, pipe, socket, device, unstorable };
    Kind kind = Kind::missing;
    std::string path;
    std::string cause;  // the system's reason, when it gave one
};
using Problems = std::vector<Problem>;

// Adds 'path' to the list: a folder (when 'recurse') as its own entry ending in one separator,
// then everything below it depth first in listing order, hidden entries included; a file as it
// is. A missing path, a folder that cannot be listed and anything that is neither a file nor a
// folder (a pipe, a socket, a device) is passed over and noted in 'problems'; nothing is ever
// opened, so nothing can wait for the other end of a pipe. A folder reached again through a link
// below itself is not entered a second time. Once a stop is requested nothing more is added.
void add_path(FileList& list, WorkerContext& context, const std::string& path, bool recurse,
              Problems& problems);

// The selected top-level items as they are worth adding: each once, and none that lies inside
// another selected folder (it comes along with that folder). Order is kept; names are compared as
// the file system compares them.
std::vector<std::string> distinct_items(const std::vector<std::string>& paths);

// Adds the distinct items of 'paths' to the list; every problem is noted in 'problems'. Returns
// those items (distinct_items of 'paths').
std::vector<std::string> select_paths(FileList& list, WorkerContext& context,
                                      const std::vector<std::string>& paths, Problems& problems);

// Why a listed selection is refused, in one message naming the first twenty problems: those
// found while listing it and, when it is to be crypted, the names a container cannot store
// (relative to its base folder). None when nothing is wrong.
std::optional<std::string> selection_refusal(const FileList& list, Problems problems,
                                             bool crypting);

// A selection's files as far as their sizes can be told now (without opening them): their bytes,
// and the data area they need uncompressed (their blocks, each padded to 8 bytes).
struct SelectionSize {
    std::uint64_t bytes = 0;
    std::uint64_t data = 0;
};
SelectionSize selection_size(const FileList& list);

// Where a container must not go, or none: over one of the files it is made of, or, when the
// sources go afterwards ('sources_go': deleted or mailed away), into one of the selected folders.
// Names are compared as the file system compares them (so "B.VX" is "b.vx" on Windows).
std::optional<std::string> target_conflict(const FileList& list, const std::string& target,
                                           bool sources_go);

// Every entry must start with the base folder of the first one. Shows the one-folder warning
// (owned by the main window) and answers false otherwise; an empty list passes.
bool same_folder_rule(const FileList& list, WorkerContext& context);

}  // namespace vx
