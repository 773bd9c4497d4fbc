/*
 * Tests ContainerReader on containers that are either built byte by byte or crafted by test::craft
 * from blocks and an info text. They check which Open outcome each malformed header gives and
 * which Restore outcome each entry gives. The Reader fixture writes every case to the same file in
 * a fresh temporary folder and opens it with a new reader, so no case sees another's state.
 * Restore, offset and entries all read what open parsed, so those tests first require open to
 * succeed. BlockFetcher is checked on top of a reader, and a committed golden container must still
 * decrypt to its tree.
 */
#include <gtest/gtest.h>

#include "crypt/block_fetcher.h"
#include "crypt/container.h"
#include "golden.h"
#include "platform/fault.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace vx {
namespace {

using Open = ContainerReader::Open;

class Reader : public ::testing::Test {
protected:
    test::TempDir dir;
    // Passed to every reader built here; the tests default-construct it and never change it.
    CCodeStr layer;
    std::string file() const { return dir / "c.vx"; }

    // Builds a fresh reader on each call, so nothing parsed for one row carries into the next;
    // pass another key to test the info check.
    Open open(const std::string& key = test::kKey) {
        ContainerReader reader(test::engine(), layer, key);
        return reader.open(file());
    }
};

TEST_F(Reader, OutcomesInTheOrderOfTheChecks) {
    struct Row {
        const char* what;
        std::string bytes;  // empty: crafted from 'info'
        std::string info;
        Open outcome;
    };
    // Row 1 is 11 bytes: a one-character mark, then a 10-wide number D. Row 2 follows D bytes
    // later and holds three 10-wide numbers, C, T and a check value, 31 bytes in all, hence the
    // padding to 31.
    const std::string spaces31(31, ' ');
    // The rows follow the order of the checks: length, row 1's number and its range, row 2's
    // numbers and ranges, the info check, then the version and entries of the decrypted text. For
    // example, 'D past the end' names 9999 bytes in a 42-byte file, and 'C past the end' asks for
    // 4000 bytes after row 2.
    const Row rows[] = {
        {"too short for the first row", "0   ", "", Open::unreadable},
        {"D no number", "0   abc    " + spaces31, "", Open::service_row_1},
        {"D past the end", "0      9999" + spaces31, "", Open::unreadable},
        {"D wider than 32 bits", "09999999999" + spaces31, "", Open::service_row_1},
        {"C no number", "0         0" + std::string("       1.0") + std::string(21, ' '), "",
         Open::service_row_2},
        {"C negative", "0         0" + std::string("        -8         0          0"), "",
         Open::unreadable},
        {"C past the end", "0         0" + std::string("      4000         0          0"), "",
         Open::unreadable},
        {"T longer than C",
         "0         0" + std::string("         8        16          0") + std::string(8, '\0'), "",
         Open::info_check},
        {"wrong check value",
         "0         0" + std::string("         8         4         17") + std::string(8, '\0'), "",
         Open::info_check},
        {"C no whole units",
         "0         0" + std::string("        12         4         17") + std::string(12, '\0'), "",
         Open::info_check},
        {"other version", "", "0002", Open::version},
        {"short version", "", "00", Open::version},
        {"no whole entry", "", "00011\r\nD", Open::no_entry},
        {"version only", "", "0001", Open::ok},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // An empty 'bytes' means a well-formed container whose decrypted info text is 'info', so
        // those rows get as far as the version and entry checks.
        if (row.bytes.empty()) {
            test::Crafted c;
            c.info_text = row.info;
            test::craft(file(), c);
        } else {
            test::write_file(file(), row.bytes);
        }
        EXPECT_EQ(open(), row.outcome);
    }
    // With no file at all, open reports missing rather than unreadable.
    fs::remove_file(file());
    EXPECT_EQ(open(), Open::missing);
}

TEST_F(Reader, AWrongKeyFailsTheInfoCheck) {
    test::Crafted c;
    // One complete entry: number 1, a folder 'x\' with zero lengths, then check value, part mark
    // and compression mark, all 0.
    c.info_text = "00011\r\nD\r\nx\\\r\n0\r\n0\r\n0\r\n0\r\n0";
    test::craft(file(), c);
    EXPECT_EQ(open(), Open::ok);
    // The same container under another key is refused at the info check.
    EXPECT_EQ(open("12345679"), Open::info_check);
}

// Gives a block's padded check value as the decimal text an info row holds.
std::string cv_of(Buffer b) { return std::to_string(padded_check_value(test::engine(), b)); }

// An info text of one entry.
std::string one_entry(const std::string& kind, const std::string& path, const std::string& payload,
                      const std::string& block, const std::string& check,
                      const std::string& compressed = "0") {
    // Field order: version 0001, entry number 1, kind, path, payload length, block length, check
    // value, part mark 0, compression mark.
    return "00011\r\n" + kind + "\r\n" + path + "\r\n" + payload + "\r\n" + block + "\r\n" + check +
           "\r\n0\r\n" + compressed;
}

TEST_F(Reader, RestoreGivesOneOutcomePerEntry) {
    using Restore = ContainerReader::Restore;
    using Unzipped = ContainerReader::Unzipped;
    const Buffer x(16, 'x');
    const Buffer y(5, 'y');
    // Each Unzip stub stands for one result of decompressing; an empty Unzip means no decompressor
    // is given at all.
    const ContainerReader::Unzip keeps = [](const Entry&, Buffer&, std::size_t) {
        return Unzipped::ok;
    };
    const ContainerReader::Unzip fails = [](const Entry&, Buffer&, std::size_t) {
        return Unzipped::failed;
    };
    const ContainerReader::Unzip stops = [](const Entry&, Buffer&, std::size_t) {
        return Unzipped::stopped;
    };
    // Writes one byte more than the limit it is handed, so the reader must refuse output larger
    // than that limit.
    const ContainerReader::Unzip bomb = [](const Entry&, Buffer& b, std::size_t limit) {
        b.assign(limit + 1, 0);
        return Unzipped::ok;
    };
    // Each row crafts a container with one block and one entry, then restores entry 0. For
    // example, 'a padded block' stores 5 payload bytes in an 8-byte block, while 'payload past its
    // block' claims 9 bytes of an 8-byte block.
    const struct {
        const char* what;
        Buffer block;  // the one block of the container
        std::string info;
        ContainerReader::Unzip unzip;
        Restore outcome;
        Buffer payload;  // when ok
    } rows[] = {
        {"a whole block", x, one_entry("F", "a", "16", "16", cv_of(x)), {}, Restore::ok, x},
        {"a padded block", y, one_entry("F", "b", "5", "8", cv_of(y)), {}, Restore::ok, y},
        {"a check value that differs",
         y,
         one_entry("F", "b", "5", "8", "1"),
         {},
         Restore::check_failed,
         {}},
        {"a check value that is no number",
         y,
         one_entry("F", "b", "5", "8", "abc"),
         {},
         Restore::check_failed,
         {}},
        {"payload past its block",
         y,
         one_entry("F", "b", "9", "8", cv_of(y)),
         {},
         Restore::unsound,
         {}},
        {"block past the data",
         y,
         one_entry("F", "b", "5", "16", cv_of(y)),
         {},
         Restore::unsound,
         {}},
        {"negative block", y, one_entry("F", "b", "5", "-8", cv_of(y)), {}, Restore::unsound, {}},
        {"block of no whole units",
         x,
         one_entry("F", "a", "5", "12", cv_of(y)),
         {},
         Restore::unsound,
         {}},
        {"lengths that are no number",
         y,
         one_entry("F", "b", "five", "8", cv_of(y)),
         {},
         Restore::unsound,
         {}},
        {"a name that leaves the folder",
         y,
         one_entry("F", "..\\b", "5", "8", cv_of(y)),
         {},
         Restore::unsound,
         {}},
        {"an empty file", y, one_entry("F", "e", "0", "0", "0"), {}, Restore::ok, {}},
        // A folder has nothing stored, whatever its lengths say (found by the fuzz target).
        {"a folder", y, one_entry("D", "f\\", "64", "-4", "0"), {}, Restore::ok, {}},
        {"compressed", y, one_entry("F", "b", "5", "8", cv_of(y), "1"), keeps, Restore::ok, y},
        {"compressed, nothing to unzip with",
         y,
         one_entry("F", "b", "5", "8", cv_of(y), "1"),
         {},
         Restore::unzip_failed,
         {}},
        {"compressed, the unzipping fails",
         y,
         one_entry("F", "b", "5", "8", cv_of(y), "1"),
         fails,
         Restore::unzip_failed,
         {}},
        {"compressed, stopped while unzipping",
         y,
         one_entry("F", "b", "5", "8", cv_of(y), "1"),
         stops,
         Restore::stopped,
         {}},
        {"compressed, larger than a block",
         y,
         one_entry("F", "b", "5", "8", cv_of(y), "1"),
         bomb,
         Restore::unzip_failed,
         {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        test::Crafted c;
        c.blocks = {r.block};
        c.info_text = r.info;
        test::craft(file(), c);
        ContainerReader reader(test::engine(), layer, test::kKey);
        // Restore works only on an opened reader, so a failed open ends the row here.
        ASSERT_EQ(reader.open(file()), Open::ok);
        // Prefilled with three bytes, so a successful restore is seen to replace what the buffer
        // held rather than add to it.
        Buffer payload(3, 'z');
        EXPECT_EQ(reader.restore(0, payload, r.unzip), r.outcome);
        if (r.outcome == Restore::ok) {
            EXPECT_EQ(payload, r.payload);
        }
    }
}

TEST_F(Reader, OffsetsCountOnlyPositiveBlockLengthsAndAReadThatFailsIsUnreadable) {
    const Buffer a(16, 'a');
    const Buffer b(5, 'b');
    test::Crafted c;
    c.blocks = {a, b};
    // Entry 2 is a folder with block length -8, and entry 3 has lengths that are not numbers;
    // neither moves the offsets. So the fourth entry's block starts at 16, right after the first
    // block, and ends at 16 + 8 = 24.
    c.info_text =
        "0001"
        "1\r\nF\r\na\r\n16\r\n16\r\n" +
        cv_of(a) +
        "\r\n0\r\n0\r\n"
        "2\r\nD\r\nd\\\r\n0\r\n-8\r\n0\r\n0\r\n0\r\n"
        "3\r\nF\r\nw\r\nx\r\ny\r\n0\r\n0\r\n0\r\n"
        "4\r\nF\r\nb\r\n5\r\n8\r\n" +
        cv_of(b) + "\r\n0\r\n0";
    test::craft(file(), c);
    ContainerReader reader(test::engine(), layer, test::kKey);
    ASSERT_EQ(reader.open(file()), Open::ok);
    ASSERT_EQ(reader.entries().size(), 4u);
    EXPECT_EQ(reader.offset(3), 16u);
    EXPECT_EQ(reader.offset(4), 24u);
    // The info rows end exactly where the file ends.
    EXPECT_EQ(reader.info_row_end(), reader.container_size());
    Buffer payload;
    EXPECT_EQ(reader.restore(3, payload), ContainerReader::Restore::ok);
    EXPECT_EQ(payload, b);
    // While this scope lives, a read of the container fails, so restoring the first entry reports
    // unreadable rather than a check failure.
    fault::Scope fails(fault::Plan{fault::Op::read, 1});
    EXPECT_EQ(reader.restore(0, payload), ContainerReader::Restore::unreadable);
}

// The container is read through the handle opened first: a file put in its place meanwhile
// changes nothing (on Windows the open container cannot even be replaced).
TEST_F(Reader, KeepsReadingTheContainerItOpened) {
    const Buffer a(16, 'a');
    test::Crafted c;
    c.blocks = {a};
    c.info_text = one_entry("F", "a", "16", "16", cv_of(a));
    test::craft(file(), c);
    ContainerReader reader(test::engine(), layer, test::kKey);
    ASSERT_EQ(reader.open(file()), Open::ok);
    test::Crafted other;
    other.blocks = {Buffer(16, 'o')};
    other.info_text = c.info_text;
    test::craft(dir / "other.vx", other);
    // Moves the second container over the first one's name while the reader still holds the first.
    fs::rename(dir / "other.vx", file(), true);
    Buffer payload;
    EXPECT_EQ(reader.restore(0, payload), ContainerReader::Restore::ok);
    EXPECT_EQ(payload, a);
}

// The run's read-ahead gives every entry its own block, whichever block was fetched before, and
// leaves a compressed one to the caller's thread.
TEST_F(Reader, TheFetcherGivesEachEntryItsOwnBlock) {
    const Buffer blocks[] = {Buffer(16, 'a'), Buffer(24, 'b'), Buffer(5, 'c')};  // at 0, 16, 40
    test::Crafted c;
    c.blocks = {blocks[0], blocks[1], blocks[2]};
    // Only the third entry is compressed, and its 5-byte payload lies in an 8-byte block.
    c.info_text =
        "0001"
        "1\r\nF\r\na\r\n16\r\n16\r\n" +
        cv_of(blocks[0]) +
        "\r\n0\r\n0\r\n"
        "2\r\nF\r\nb\r\n24\r\n24\r\n" +
        cv_of(blocks[1]) +
        "\r\n0\r\n0\r\n"
        "3\r\nF\r\nc\r\n5\r\n8\r\n" +
        cv_of(blocks[2]) + "\r\n0\r\n1";
    test::craft(file(), c);
    ContainerReader reader(test::engine(), layer, test::kKey);
    ASSERT_EQ(reader.open(file()), Open::ok);
    int unzipped = 0;
    const ContainerReader::Unzip unzip = [&](const Entry&, Buffer&, std::size_t) {
        ++unzipped;
        return ContainerReader::Unzipped::ok;
    };
    // Each row asks the fetcher for a run of entries and then takes one entry, whether it was
    // fetched or not. Only taking entry 2, the compressed one, may call unzip, and then exactly
    // once.
    const struct {
        const char* what;
        std::size_t first, last;  // the job asked for before: entries first to last (excluded)
        std::size_t taken;
    } rows[] = {
        {"the block fetched", 0, 1, 0},
        {"another block than the one fetched", 0, 1, 1},
        {"nothing fetched", 0, 0, 1},
        {"a compressed block, fetched or not", 2, 3, 2},
        {"the first of a run fetched", 0, 3, 0},
        {"a later one of a run fetched", 0, 3, 1},
        {"a compressed block in a run fetched", 0, 3, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A new fetcher for each row, so nothing fetched for one row is left for the next.
        BlockFetcher fetcher(reader);
        fetcher.start(r.first, r.last);
        Buffer payload;
        unzipped = 0;
        EXPECT_EQ(fetcher.take(r.taken, payload, unzip), ContainerReader::Restore::ok);
        EXPECT_EQ(payload, blocks[r.taken]);
        EXPECT_EQ(unzipped, r.taken == 2 ? 1 : 0);
    }
    // A run taken entry by entry, and the next run asked for meanwhile.
    BlockFetcher fetcher(reader);
    fetcher.start(0, 2);
    Buffer payload;
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // The next run is asked for after entry 0 is taken but before entry 1 is, and entry 1 must
        // still come back with its own block.
        if (k == 1) fetcher.start(2, 3);
        EXPECT_EQ(fetcher.take(k, payload, unzip), ContainerReader::Restore::ok);
        EXPECT_EQ(payload, blocks[k]);
    }
}

// The committed container decrypts to exactly its tree on every build: if this fails, a change
// broke every container ever written.
TEST(Golden, DecryptsToItsTree) {
    // The golden container is looked up beside the test program.
    const std::string golden = path::join(fs::program_directory(), test::kGoldenName);
    ASSERT_TRUE(fs::exists(golden)) << golden;
    test::TempDir dir;
    test::FakeServices services;
    RunOwner owner = test::make_owner(services);
    test::ScriptedContext ctx;
    test::decrypt(owner, ctx, golden, dir.path(), false, test::kGoldenKey);
    // Success means no failed decryption, no message box, and an extracted tree equal to
    // test::golden_tree().
    EXPECT_EQ(owner.decrypting_failed, 0u);
    EXPECT_TRUE(ctx.boxes.empty());
    EXPECT_EQ(test::read_tree(dir.path()), test::golden_tree());
}

}  // namespace
}  // namespace vx
