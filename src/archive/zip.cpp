#include "archive/zip.h"

#include <cstring>

#include "archive/deflate.h"

namespace vx::zip {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kVersion = 20;    // 2.0: deflate
constexpr std::uint16_t kDosDate = 0x21;  // 1980-01-01, 00:00: archives of one block are alike
constexpr std::uint16_t kEncrypted = 0x1;
// Deflating is tried on a sample first: a block that does not shrink there is stored at once,
// which spares deflate's slowest case, data that do not compress.
constexpr std::size_t kSample = 64 * 1024;

std::uint32_t le(const Buffer& b, std::size_t at, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = n; i-- > 0;) v = (v << 8) | b[at + i];
    return v;
}

void put(Buffer& b, std::uint32_t v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_name(Buffer& b) {
    const std::size_t n = std::strlen(kEntryName);
    b.insert(b.end(), kEntryName, kEntryName + n);
}

// Whether deflating is worth it: the sample shrinks by at least a fiftieth.
bool worth_deflating(const Buffer& input) {
    if (input.size() <= kSample) return true;
    Buffer sample;
    if (!deflate::compress(input.data(), kSample, sample)) return true;
    return sample.size() < kSample - kSample / 50;
}

std::string base_name(const std::string& name) {
    const std::size_t at = name.find_last_of("/\\");
    return at == std::string::npos ? name : name.substr(at + 1);
}

}  // namespace

bool make(const Buffer& input, Buffer& archive) {
    Buffer packed;
    std::uint16_t method = kStored;
    if (!input.empty() && worth_deflating(input)) {
        if (!deflate::compress(input.data(), input.size(), packed)) return false;
        if (packed.size() < input.size()) method = kDeflated;
    }
    const Buffer& data = method == kDeflated ? packed : input;
    const std::uint32_t crc = deflate::crc32(input.data(), input.size());
    const auto name_length = static_cast<std::uint32_t>(std::strlen(kEntryName));

    archive.clear();
    archive.reserve(data.size() + 2 * (kCentralSize + name_length) + kEndSize);
    auto common = [&] {  // what the local and the central header share, from the version needed
        put(archive, kVersion, 2);
        put(archive, 0, 2);  // flags
        put(archive, method, 2);
        put(archive, 0, 2);  // time
        put(archive, kDosDate, 2);
        put(archive, crc, 4);
        put(archive, static_cast<std::uint32_t>(data.size()), 4);
        put(archive, static_cast<std::uint32_t>(input.size()), 4);
        put(archive, name_length, 2);
        put(archive, 0, 2);  // extra field
    };
    put(archive, kLocalHeader, 4);
    common();
    put_name(archive);
    archive.insert(archive.end(), data.begin(), data.end());

    const auto directory_at = static_cast<std::uint32_t>(archive.size());
    put(archive, kCentralHeader, 4);
    put(archive, kVersion, 2);  // made by: MS-DOS, 2.0
    common();
    put(archive, 0, 2);  // comment
    put(archive, 0, 2);  // disk
    put(archive, 0, 2);  // internal attributes
    put(archive, 0, 4);  // external attributes
    put(archive, 0, 4);  // the local header's offset
    put_name(archive);
    const auto directory_size = static_cast<std::uint32_t>(archive.size() - directory_at);

    put(archive, kEndOfDirectory, 4);
    put(archive, 0, 2);
    put(archive, 0, 2);
    put(archive, 1, 2);
    put(archive, 1, 2);
    put(archive, directory_size, 4);
    put(archive, directory_at, 4);
    put(archive, 0, 2);
    return true;
}

std::optional<std::vector<Entry>> directory(const Buffer& b) {
    // The end-of-directory record: 22 bytes and a comment of up to 65,535, at the end.
    if (b.size() < kEndSize) return std::nullopt;
    std::size_t end = b.size() - kEndSize;
    const std::size_t lowest = b.size() > kEndSize + 0xFFFF ? b.size() - kEndSize - 0xFFFF : 0;
    while (le(b, end, 4) != kEndOfDirectory) {
        if (end == lowest) return std::nullopt;
        --end;
    }
    const std::uint32_t count = le(b, end + 10, 2);
    const std::uint64_t size = le(b, end + 12, 4);
    const std::uint64_t start = le(b, end + 16, 4);
    if (start + size > end) return std::nullopt;
    std::vector<Entry> entries;
    std::size_t at = static_cast<std::size_t>(start);
    for (std::uint32_t k = 0; k < count; ++k) {
        if (at + kCentralSize > end || le(b, at, 4) != kCentralHeader) return std::nullopt;
        const std::size_t name_length = le(b, at + 28, 2);
        const std::size_t next =
            at + kCentralSize + name_length + le(b, at + 30, 2) + le(b, at + 32, 2);
        if (next > end) return std::nullopt;
        Entry e;
        e.flags = static_cast<std::uint16_t>(le(b, at + 8, 2));
        e.method = static_cast<std::uint16_t>(le(b, at + 10, 2));
        e.crc = le(b, at + 16, 4);
        e.packed = le(b, at + 20, 4);
        e.expanded = le(b, at + 24, 4);
        e.local_header = le(b, at + 42, 4);
        e.name.assign(b.begin() + static_cast<std::ptrdiff_t>(at + kCentralSize),
                      b.begin() + static_cast<std::ptrdiff_t>(at + kCentralSize + name_length));
        entries.push_back(std::move(e));
        at = next;
    }
    return entries;
}

Read read(const Buffer& archive, Buffer& output, std::size_t limit) {
    const auto entries = directory(archive);
    if (!entries) return Read::damaged;
    const Entry* entry = nullptr;
    for (const Entry& e : *entries) {
        if (base_name(e.name) == kEntryName) entry = &e;
    }
    if (!entry || (entry->flags & kEncrypted)) return Read::damaged;
    if (entry->method != kStored && entry->method != kDeflated) return Read::other_method;
    // 0xFFFFFFFF: a size kept elsewhere (zip64), more than any block.
    if (entry->expanded > limit || entry->expanded == 0xFFFFFFFF) return Read::damaged;

    // The data follow the local header, whose name and extra field may differ from the central
    // directory's; the sizes are the directory's (the local ones may be left for later).
    const std::size_t at = entry->local_header;
    if (at + kLocalSize > archive.size() || le(archive, at, 4) != kLocalHeader) {
        return Read::damaged;
    }
    const std::size_t data_at = at + kLocalSize + le(archive, at + 26, 2) + le(archive, at + 28, 2);
    if (data_at > archive.size() || archive.size() - data_at < entry->packed) return Read::damaged;
    const std::uint8_t* data = archive.data() + data_at;

    output.resize(entry->expanded);
    if (entry->method == kStored) {
        if (entry->packed != entry->expanded) return Read::damaged;
        if (entry->expanded > 0) std::memcpy(output.data(), data, entry->expanded);
    } else if (!deflate::decompress(data, entry->packed, output.data(), entry->expanded)) {
        return Read::damaged;
    }
    return deflate::crc32(output.data(), output.size()) == entry->crc ? Read::ok : Read::damaged;
}

Read expand(Buffer& block, std::size_t limit) {
    thread_local Buffer scratch;
    // As large as any entry may be, once: the buffers swapped back and forth keep their pages.
    if (scratch.capacity() < limit && limit <= (std::size_t{64} << 20)) scratch.reserve(limit);
    const Read r = read(block, scratch, limit);
    if (r == Read::ok) block.swap(scratch);  // the archive's memory serves the next call
    return r;
}

}  // namespace vx::zip
