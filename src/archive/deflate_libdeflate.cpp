// Deflate through libdeflate: whole buffers, about three times zlib's speed at a better ratio.
#include <libdeflate.h>

#include "archive/deflate.h"

namespace vx::deflate {

namespace {

// Level 6: within a few per cent of 7-Zip's zip at several times its speed (docs/performance.md).
constexpr int kLevel = 6;

}  // namespace

bool compress(const std::uint8_t* in, std::size_t n, Buffer& out) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(kLevel);
    if (!c) return false;
    out.resize(libdeflate_deflate_compress_bound(c, n));
    const std::size_t made = libdeflate_deflate_compress(c, in, n, out.data(), out.size());
    libdeflate_free_compressor(c);
    out.resize(made);
    return made > 0 || n == 0;
}

bool decompress(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t expected) {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (!d) return false;
    std::size_t got = 0;
    const libdeflate_result r = libdeflate_deflate_decompress(d, in, n, out, expected, &got);
    libdeflate_free_decompressor(d);
    return r == LIBDEFLATE_SUCCESS && got == expected;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    return libdeflate_crc32(0, data, n);
}

}  // namespace vx::deflate
