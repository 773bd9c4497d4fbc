#pragma once
// The names under which the runs write a file before it takes its real name: a container in the
// making, a decrypted file until all its blocks are written and checked. Such a file lies in the
// folder of its real name (so that taking that name is a rename, never a copy), is hidden where
// names can hide, and says which process made it: ".vx-<process id>-<n>.tmp". A run removes what
// processes that no longer exist left behind in the folders it writes into.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file.h"

namespace vx {

// Makes a new empty file under a fresh temporary name in 'folder' and returns its path. Never
// takes a name that exists. None when no file can be made there. With 'file', the new file stays
// open there for writing.
std::optional<std::string> create_temporary(const std::string& folder, File* file = nullptr);

// Whether a bare file name is a temporary name, and of which process.
std::optional<std::uint32_t> temporary_owner(const std::string& name);

// Removes the temporary files in 'folder' whose process no longer exists. Nothing else is touched.
void remove_stale_temporaries(const std::string& folder);

}  // namespace vx
