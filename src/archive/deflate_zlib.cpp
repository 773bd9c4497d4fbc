// Deflate through zlib, where libdeflate is not at hand (the Windows builds).
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "archive/deflate.h"

namespace vx::deflate {

namespace {

constexpr int kLevel = 6;  // zlib's default: its best ratio for the time

}  // namespace

// Raw deflate: window bits -15 write no zlib header or trailer. With the output sized by
// deflateBound, one deflate call with Z_FINISH completes the stream, signalled by Z_STREAM_END.
// Inputs beyond uInt's range are refused, as avail_in is a uInt.
bool compress(const std::uint8_t* in, std::size_t n, Buffer& out) {
    if (n > std::numeric_limits<uInt>::max()) return false;
    z_stream s{};
    if (deflateInit2(&s, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.resize(deflateBound(&s, static_cast<uLong>(n)));
    s.next_in = const_cast<Bytef*>(in);
    s.avail_in = static_cast<uInt>(n);
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const int r = ::deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return r == Z_STREAM_END;
}

// Success needs both the stream's end and exactly 'expected' bytes: data that would expand further
// stop at the full output without reaching Z_STREAM_END.
bool decompress(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t expected) {
    if (n > std::numeric_limits<uInt>::max() || expected > std::numeric_limits<uInt>::max()) {
        return false;
    }
    z_stream s{};
    if (inflateInit2(&s, -15) != Z_OK) return false;
    s.next_in = const_cast<Bytef*>(in);
    s.avail_in = static_cast<uInt>(n);
    s.next_out = out;
    s.avail_out = static_cast<uInt>(expected);
    const int r = ::inflate(&s, Z_FINISH);
    const bool whole = r == Z_STREAM_END && s.total_out == expected;
    inflateEnd(&s);
    return whole;
}

// zlib takes lengths as uInt, so the data go in pieces of at most 1 GiB; 3 GiB takes three calls.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    uLong c = ::crc32(0L, Z_NULL, 0);
    while (n > 0) {
        const uInt chunk = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
        c = ::crc32(c, data, chunk);
        data += chunk;
        n -= chunk;
    }
    return static_cast<std::uint32_t>(c);
}

}  // namespace vx::deflate
