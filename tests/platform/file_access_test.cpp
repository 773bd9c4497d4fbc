/*
 * Exercises the buffer-level file helpers write_buffer, read_buffer, read_part and file_size
 * against real files in a scratch folder. Each test makes a TempDir, seeds files with write_file,
 * calls a helper and checks the result with read_file or bytes_of. The cases cover creating files,
 * writing in place versus truncating, reading at a position counted from the start or the end,
 * short and missing files, a sparse file past 4 GiB and a UTF-8 path.
 */
#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/fs.h"
#include "temp_dir.h"

namespace vx {
namespace {

using test::bytes_of;
using test::read_file;
using test::TempDir;
using test::write_file;

TEST(WriteBuffer, CreatesTruncatesAppendsAndOverwrites) {
    TempDir dir;
    const std::string f = dir / "out.bin";

    // With the flag false the file is opened without truncation and written at the given position,
    // yet even a zero-byte write must leave the file behind.
    EXPECT_TRUE(write_buffer(f, Buffer(), false, MoveMethod::begin, 0));
    EXPECT_TRUE(fs::exists(f)) << "an empty buffer with open-always still makes the file";
    EXPECT_EQ(read_file(f), "");

    EXPECT_TRUE(write_buffer(f, bytes_of("           "), false, MoveMethod::begin, 0));
    EXPECT_TRUE(write_buffer(f, bytes_of("BLOCK"), false, MoveMethod::end, 0));
    // Trace: 11 spaces, then BLOCK appended at the end makes 16 bytes; the next 11 bytes overwrite
    // from offset 0, so BLOCK survives as the tail.
    EXPECT_TRUE(write_buffer(f, bytes_of("1      4711"), false, MoveMethod::begin, 0));
    EXPECT_EQ(read_file(f), "1      4711BLOCK");

    // With the flag true the old 16 bytes are dropped first, so only the 3 new ones remain.
    EXPECT_TRUE(write_buffer(f, bytes_of("new"), true, MoveMethod::begin, 0));
    EXPECT_EQ(read_file(f), "new");
}

TEST(WriteBuffer, FailsWhereTheFileCannotBeMade) {
    TempDir dir;
    // The parent folder does not exist.
    EXPECT_FALSE(write_buffer(dir / "missing/x.bin", bytes_of("x"), true, MoveMethod::begin, 0));
    // The target is the folder itself.
    EXPECT_FALSE(write_buffer(dir.path(), bytes_of("x"), false, MoveMethod::begin, 0));
}

TEST(ReadBuffer, WholeFilesAndPartsAtAnOffset) {
    TempDir dir;
    write_file(dir / "a", "0123456789");
    write_file(dir / "empty", "");

    Buffer b;
    EXPECT_TRUE(read_buffer(dir / "a", b, true, MoveMethod::begin, 0));
    EXPECT_EQ(b, bytes_of("0123456789"));

    // A whole read resizes the buffer to the file, so the 3 stale bytes vanish for an empty file.
    Buffer e(3, 'x');
    EXPECT_TRUE(read_buffer(dir / "empty", e, true, MoveMethod::begin, 0));
    EXPECT_TRUE(e.empty());

    // Without whole, exactly the buffer's size is read from the position.
    Buffer one(1);
    EXPECT_TRUE(read_buffer(dir / "a", one, false, MoveMethod::begin, 0));
    EXPECT_EQ(one[0], '0');
    Buffer tail(3);
    // Offset -3 from the end of a 10-byte file starts at byte 7.
    EXPECT_TRUE(read_buffer(dir / "a", tail, false, MoveMethod::end, -3));
    EXPECT_EQ(tail, bytes_of("789"));
    Buffer past(5);
    EXPECT_FALSE(read_buffer(dir / "a", past, false, MoveMethod::begin, 8)) << "only 2 bytes left";
}

TEST(ReadBuffer, RefusesAnEmptyBufferWithoutWholeAndMissingFiles) {
    TempDir dir;
    write_file(dir / "a", "abc");
    Buffer none;
    // A non-whole read with a zero-size buffer is refused rather than treated as a no-op.
    EXPECT_FALSE(read_buffer(dir / "a", none, false, MoveMethod::begin, 0));
    Buffer b;
    EXPECT_FALSE(read_buffer(dir / "missing", b, true, MoveMethod::begin, 0));
}

TEST(ReadPart, ReadsExactlyOrFails) {
    TempDir dir;
    write_file(dir / "a", "0123456789");
    Buffer b(4);
    EXPECT_TRUE(read_part(dir / "a", b, 6));
    EXPECT_EQ(b, bytes_of("6789"));
    Buffer past(4);
    // 7 + 4 = 11 bytes would be needed from a 10-byte file.
    EXPECT_FALSE(read_part(dir / "a", past, 7)) << "reaches past the end";
    Buffer nothing;
    // Unlike read_buffer, a zero-length part read succeeds.
    EXPECT_TRUE(read_part(dir / "a", nothing, 0));
    EXPECT_FALSE(read_part(dir / "missing", b, 0));
}

TEST(FileSize, SizesAndNoSize) {
    TempDir dir;
    write_file(dir / "a", "0123456789");
    write_file(dir / "empty", "");
    EXPECT_EQ(file_size(dir / "a"), 10u);
    EXPECT_EQ(file_size(dir / "empty"), 0u);
    EXPECT_FALSE(file_size(dir / "missing").has_value());
    EXPECT_FALSE(file_size(dir.path()).has_value()) << "a folder has no file size";
}

TEST(FileAccess, SparseFileBeyondFourGiB) {
    TempDir dir;
    const std::string f = dir / "big.bin";
    // 4 GiB + 4113 = 4294971409, past any 32-bit offset.
    const std::uint64_t offset = (4ull << 30) + 4096 + 17;
    {
        File w;
        ASSERT_TRUE(w.open(f, File::Access::write_exclusive, File::Disposition::create_always));
        ASSERT_TRUE(w.seek(static_cast<std::int64_t>(offset), File::Origin::begin));
        ASSERT_TRUE(w.write("far away", 8));
    }
    EXPECT_EQ(file_size(f), offset + 8);
    Buffer b(8);
    ASSERT_TRUE(read_part(f, b, offset));
    EXPECT_EQ(b, bytes_of("far away"));
    Buffer zeros(4);
    // The 4 bytes before the written data lie in the hole and read as zeros.
    ASSERT_TRUE(read_part(f, zeros, offset - 4));
    EXPECT_EQ(zeros, Buffer(4, 0));
    Buffer whole;
    EXPECT_FALSE(read_buffer(f, whole, true, MoveMethod::begin, 0))
        << "a file past 4 GiB is never read whole under a cut size";
}

TEST(FileAccess, NonAsciiPaths) {
    TempDir dir;
    const std::string f = dir / "\xc3\xa9t\xc3\xa9-\xe2\x82\xac.vx";  // été-€.vx
    EXPECT_TRUE(write_buffer(f, bytes_of("euro"), true, MoveMethod::begin, 0));
    EXPECT_EQ(file_size(f), 4u);
    Buffer b;
    EXPECT_TRUE(read_buffer(f, b, true, MoveMethod::begin, 0));
    EXPECT_EQ(b, bytes_of("euro"));
}

}  // namespace
}  // namespace vx
