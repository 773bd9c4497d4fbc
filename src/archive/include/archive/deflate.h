#pragma once
// Raw deflate (RFC 1951) and CRC-32 over whole buffers in memory: what a zip archive's entry
// holds. Every call stands alone, so any thread may call it at any time.
#include <cstddef>
#include <cstdint>

#include "platform/buffer.h"

namespace vx::deflate {

// Deflates 'n' bytes into 'out' (resized to what it takes). False only when memory runs out.
bool compress(const std::uint8_t* in, std::size_t n, Buffer& out);
// Inflates into exactly 'expected' bytes at 'out'. False when the data are damaged, or expand
// to more or fewer bytes than that.
bool decompress(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t expected);
std::uint32_t crc32(const std::uint8_t* data, std::size_t n);

}  // namespace vx::deflate
