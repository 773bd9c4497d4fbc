// Zip archives made and read in memory, side by side with 7-Zip's: each reads the other's, both
// for a deflated and a stored entry; other methods go to 7-Zip; damage and limits are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/archiver.h"
#include "archive/zip.h"
#include "crypt/zip_pool.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"
#include "scripted_context.h"
#include "temp_dir.h"

namespace vx {
namespace {

using test::ScriptedContext;
using test::TempDir;

// Fills n bytes with one log line repeated and cut off at n, so the data compresses well; an n of
// 0 gives an empty buffer.
Buffer text(std::size_t n) {
    static const std::string line = "2026-12-12 18:55:27 INFO  request 42 served in 12 ms\n";
    Buffer b;
    b.reserve(n);
    while (b.size() < n) b.insert(b.end(), line.begin(), line.end());
    b.resize(n);
    return b;
}

// Deterministic pseudo-random bytes from a xorshift generator on a 32-bit seed, taking the low
// eight bits of each step. The same seed always gives the same bytes, and a seed of 0 would stay 0
// and give only zero bytes.
Buffer noise(std::size_t n, std::uint32_t seed = 7) {
    Buffer b(n);
    for (auto& c : b) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        c = static_cast<std::uint8_t>(seed);
    }
    return b;
}

struct Sample {
    const char* what;
    Buffer bytes;
    std::uint16_t method;  // as made here: 8 deflated, 0 stored
};

// The expected methods follow what zip::make chooses: the single byte and the noise are stored,
// while the 3 MiB and 10 MiB of text are deflated.
std::vector<Sample> samples() {
    return {{"one byte, which deflating would make longer", Buffer(1, 'x'), 0},
            {"text", text(3 << 20), 8},
            {"noise, which does not compress", noise(1 << 20), 0},
            {"a whole block of text", text(10485760), 8}};
}

// Points the archiver's temporary directory into the test's own folder, so that whatever 7-Zip
// writes meanwhile lands there.
ArchiverSetup setup_in(const TempDir& dir) {
    ArchiverSetup s = default_archiver_setup();
    s.temp_directory = dir.path();
    return s;
}

TEST(ZipInMemory, ReadsWhatItMakesAndSevenZipReadsIt) {
    TempDir dir;
    for (const auto& s : samples()) {
        SCOPED_TRACE(s.what);
        Buffer archive;
        // zip::make must give a single entry named temp.part with the expected method, and
        // zip::read must give back exactly the input when it is allowed the input's size.
        ASSERT_TRUE(zip::make(s.bytes, archive));
        auto entries = zip::directory(archive);
        ASSERT_TRUE(entries);
        ASSERT_EQ(entries->size(), 1u);
        EXPECT_EQ((*entries)[0].name, "temp.part");
        EXPECT_EQ((*entries)[0].method, s.method);
        Buffer back;
        EXPECT_EQ(zip::read(archive, back, s.bytes.size()), zip::Read::ok);
        EXPECT_TRUE(back == s.bytes);

        ScriptedContext context;
        // unzip_block works in place: the copy of the archive is replaced by what 7-Zip unpacked,
        // and that must equal the original bytes. On failure, the first message box the context
        // recorded is shown.
        Buffer by_7zip = archive;
        ASSERT_TRUE(unzip_block(context, "a", "a.vx", by_7zip, s.bytes.size(), setup_in(dir)))
            << (context.boxes.empty() ? "" : context.boxes[0].text);
        EXPECT_TRUE(by_7zip == s.bytes);
    }
}

TEST(ZipInMemory, ReadsWhatSevenZipMakes) {
    TempDir dir;
    for (const auto& s : samples()) {
        SCOPED_TRACE(s.what);
        ScriptedContext context;
        Buffer archive;
        // The direction is reversed here: 7-Zip packs the bytes through zip_part, and zip::read
        // must unpack them.
        ASSERT_TRUE(zip_part(context, "a", s.bytes, archive, setup_in(dir)));
        Buffer back;
        EXPECT_EQ(zip::read(archive, back, s.bytes.size()), zip::Read::ok);
        EXPECT_TRUE(back == s.bytes);
    }
}

// An archive of another method than deflate or store: read by 7-Zip, through the archiver.
TEST(ZipInMemory, OtherMethodsGoToSevenZip) {
    TempDir dir;
    const Buffer bytes = text(100000);
    const std::string part = dir / "temp.part", archive_file = dir / "other.zip";
    {
        test::write_file(part, std::string(bytes.begin(), bytes.end()));
        // Runs the archiver program directly with the BZip2 method, which zip::read does not
        // handle, so it must answer other_method rather than damaged.
        process::Result r = process::run_hidden(process::join_command_line(
            {default_archiver_setup().program, "a", "-tzip", "-mm=BZip2", archive_file, part}));
        ASSERT_EQ(r.exit_code, 0) << r.output;
    }
    const std::string read = test::read_file(archive_file);
    const Buffer archive(read.begin(), read.end());
    Buffer back;
    EXPECT_EQ(zip::read(archive, back, bytes.size()), zip::Read::other_method);

    ScriptedContext context;
    Buffer block = archive;
    ::testing::internal::CaptureStdout();
    // The archiver's console output is captured and thrown away; the in-memory archiver replaces
    // block with the unpacked bytes.
    const bool unzipped = Archiver::in_memory().unzip(context, "a", "a.vx", block, bytes.size());
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(unzipped) << (context.boxes.empty() ? "" : context.boxes[0].text);
    EXPECT_TRUE(block == bytes);
}

TEST(ZipInMemory, DamageAndMoreThanTheLimitAreRefused) {
    const Buffer bytes = text(50000);
    Buffer good;
    ASSERT_TRUE(zip::make(bytes, good));
    auto changed = [&](const std::function<void(Buffer&)>& change) {
        Buffer b = good;
        change(b);
        return b;
    };
    // Offset of the entry's data: a 30-byte local header followed by the name, with no extra
    // field. 100 bytes in from there is inside the deflated data of the 50000-byte text.
    const std::size_t data_at = 30 + std::strlen(zip::kEntryName);
    // Each row damages one thing in a good archive. The end record is 22 bytes and the single
    // central header is 55 (46 plus the 9-byte name), so size - 22 - 55 is where that header
    // starts. Offset 16 of the header is its CRC, offset 8 holds its flags with the encryption
    // bit, and size - 22 - 9 is the name's first byte.
    const struct {
        const char* what;
        Buffer archive;
        std::size_t limit;
    } rows[] = {
        {"a flipped bit in the data", changed([&](Buffer& b) { b[data_at + 100] ^= 0x10; }),
         bytes.size()},
        {"a wrong CRC", changed([&](Buffer& b) { b[b.size() - 22 - 55 + 16] ^= 1; }), bytes.size()},
        {"cut off", changed([&](Buffer& b) { b.resize(b.size() / 2); }), bytes.size()},
        {"no entry of that name", changed([&](Buffer& b) { b[b.size() - 22 - 9] = 'X'; }),
         bytes.size()},
        {"encrypted", changed([&](Buffer& b) { b[b.size() - 22 - 55 + 8] |= 1; }), bytes.size()},
        {"more than the limit", good, bytes.size() - 1},
    };
    for (const auto& r : rows) {
        Buffer out;
        // Every row, including a good archive whose content exceeds the limit by one byte, must
        // read as damaged, and the output must never grow past the limit.
        EXPECT_EQ(zip::read(r.archive, out, r.limit), zip::Read::damaged) << r.what;
        EXPECT_LE(out.size(), r.limit) << r.what;
    }
}

// Blocks go in and come out in the same order, whichever worker is done first.
TEST(ZipPool, BlocksComeOutInTheOrderTheyWentIn) {
    ZipPool pool(2);
    std::vector<Buffer> inputs;
    // Twelve blocks of different kinds and sizes. Every third is noise with seed k + 1, which is
    // never 0, and the others are text of 100000 to 1200000 bytes, so the workers' times differ.
    for (std::uint32_t k = 0; k < 12; ++k) {
        inputs.push_back(k % 3 == 0 ? noise(300000 + k, k + 1) : text(100000 * (k + 1)));
    }
    std::size_t taken = 0;
    // Each take must return the plain block that was submitted next, together with an archive that
    // reads back to it; taken counts the blocks in order.
    auto take_one = [&] {
        Buffer plain, archive, back;
        ASSERT_TRUE(pool.take(plain, archive));
        EXPECT_TRUE(plain == inputs[taken]) << taken;
        EXPECT_EQ(zip::read(archive, back, plain.size()), zip::Read::ok);
        EXPECT_TRUE(back == inputs[taken]) << taken;
        ++taken;
    };
    // After each submit, blocks are taken while depth of them are in hand, so no more than depth
    // wait at once; the rest are drained after the loop.
    for (const auto& in : inputs) {
        pool.submit(in);
        while (pool.in_hand() >= pool.depth()) take_one();
    }
    while (pool.in_hand() > 0) take_one();
    EXPECT_EQ(taken, inputs.size());
    Buffer plain, archive;
    // Once every block has been taken, take reports false.
    EXPECT_FALSE(pool.take(plain, archive)) << "nothing in hand";
}

}  // namespace
}  // namespace vx
