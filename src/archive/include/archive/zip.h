#pragma once
// A zip archive of one block, made and read in memory: what the container's compressed payload
// is, a zip archive holding the block as its single entry "temp.part". Every call stands alone,
// so any thread may call it at any time; nothing touches the disk.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/buffer.h"

namespace vx::zip {

// The entry's name in every archive made here, and the one looked for when reading.
constexpr const char* kEntryName = "temp.part";

// Makes the archive of 'input' as its single entry "temp.part": deflated, or stored where
// deflating would not make it smaller. False only when memory runs out.
bool make(const Buffer& input, Buffer& archive);

enum class Read {
    ok,
    damaged,       // no readable archive, no entry "temp.part", a check that fails, or more than
                   // the limit
    other_method,  // compressed by a method only an external archiver reads
};
// Reads the entry "temp.part" of 'archive' (the last of that name, as an archiver extracting
// them all one over the other would leave it) into 'output': at most 'limit' bytes, checked
// against its CRC-32. Deflate and stored entries are read here.
Read read(const Buffer& archive, Buffer& output, std::size_t limit);
// The same in place: the archive in 'block' is replaced by its entry (only on ok). The memory of a
// scratch buffer of the calling thread is kept from call to call.
Read expand(Buffer& block, std::size_t limit);

// One entry of an archive's central directory.
struct Entry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t packed = 0;    // its size in the archive
    std::uint32_t expanded = 0;  // its size unpacked
    std::uint32_t local_header = 0;
};
// The entries of an archive's central directory; none when it has no readable directory.
std::optional<std::vector<Entry>> directory(const Buffer& archive);

}  // namespace vx::zip
