#pragma once
// The main window's rules that every front end shares: the key check and its warnings, the checks
// of a container chosen for decrypting, the target proposed for a selection, and the notices shown
// after a run. The texts are the product's own, spelling included ("Succesfully"): change none of
// them (texts/messages.h).
#include <cstddef>
#include <optional>
#include <string>

namespace vx {

// The key check: exactly 8 characters, each one of "0" to "9".
bool key_check(const std::string& key);

// The warning for a key that does not pass the check (the empty key has its own), or none.
std::optional<std::string> key_warning(const std::string& key, bool crypting);

// The warning for a container that cannot be decrypted at all (missing, or its size cannot be
// determined), or none.
std::optional<std::string> source_warning(const std::string& container);

// The container's several-entries mark: its first byte is "1". A file that cannot be read counts
// as not marked.
bool several_entries_mark(const std::string& container);

// The target proposed for a selection of 'count' top-level items, 'path' the first of them:
//   crypting, one item:      the path with its extension replaced by ".vx" (a folder: its path
//                            plus ".vx");
//   crypting, several:       the folder of the path, then "CryptedFiles.vx";
//   decrypting, one item:    the container's folder, ending in the separator; for a container
//                            marked as made of several items, that folder plus the container's
//                            name without extension, ending in the separator;
//   no item, or decrypting several: empty.
std::string default_target(const std::string& path, std::size_t count, bool crypting);

}  // namespace vx
