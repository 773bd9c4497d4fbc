/*
 * Checks the layout write_blocks produces. Entries are stored as UTF-16 and separated by CR LF. A
 * block that continues ends with a CR LF "conmap:" line naming the next block, and the rest of
 * each block is zero. entries_of takes that layout apart, checking it block by block. names_from
 * feeds the writer chosen names so tests can plant clashes and failures, and path_of builds
 * entries of an exact length near kMaxEntryUnits. Unsuitable paths are refused before any block
 * exists, while a creation failure keeps the blocks already made.
 */
#include <gtest/gtest.h>

#include <deque>

#include "block_support.h"
#include "handoff/format.h"
#include "handoff/writer.h"

namespace vx::handoff {
namespace {

using test::text_of;
using test::u16;
using test::units_of;

// A path of exactly 'units' units.
std::u16string path_of(std::size_t units, char16_t fill = u'p') {
    std::u16string p = u"C:\\";
    // resize pads with fill up to the length, so path_of(6) is "C:\ppp".
    p.resize(units, fill);
    return p;
}

// Names from a list, then fresh ones.
NameSource names_from(std::deque<std::string> names) {
    // The deque is a by-value copy, and the lambda is mutable, so each call pops one name and
    // later calls get fresh names.
    return [names]() mutable {
        if (names.empty()) return fresh_shared_memory_name();
        std::string n = names.front();
        names.pop_front();
        return n;
    };
}

TEST(HandoffWriter, OnePathIsTheBlocksOnlyTextThenZeros) {
    Blocks blocks;
    ASSERT_EQ(write_blocks(std::vector<std::string>{"C:\\Docs\\report.doc"}, blocks),
              WriteResult::written);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks.first_name(), blocks[0].name());
    std::u16string expected = u"C:\\Docs\\report.doc";
    // The path's units followed by zero units up to the block's size.
    expected.resize(kBlockUnits, u'\0');
    EXPECT_EQ(units_of(blocks[0]), expected);
}

TEST(HandoffWriter, ThreePathsInOneBlockByteForByte) {
    Blocks blocks;
    ASSERT_EQ(write_blocks(std::vector<std::string>{"C:\\a", "C:\\b\xC3\xA9", "C:\\c\\"}, blocks),
              WriteResult::written);
    ASSERT_EQ(blocks.size(), 1u);
    // Each unit is two bytes, low byte first. é is U+00E9, so it is stored as 0xE9, 0. The last
    // entry has no CR LF after it.
    const std::uint8_t expected[] = {
        'C', 0, ':', 0, '\\', 0, 'a', 0, '\r', 0, '\n', 0,           // C:\a CR LF
        'C', 0, ':', 0, '\\', 0, 'b', 0, 0xE9, 0, '\r', 0, '\n', 0,  // C:\bé CR LF
        'C', 0, ':', 0, '\\', 0, 'c', 0, '\\', 0,                    // C:\c\ (no CR LF)
    };
    const std::uint8_t* data = blocks[0].data();
    for (std::size_t i = 0; i < sizeof expected; ++i) ASSERT_EQ(data[i], expected[i]) << i;
    // Every byte after the text, up to SharedMemory::kSize, must be zero.
    for (std::size_t i = sizeof expected; i < SharedMemory::kSize; ++i) ASSERT_EQ(data[i], 0) << i;
}

TEST(HandoffWriter, AnEmptySelectionIsOneEmptyBlock) {
    Blocks blocks;
    // Even with no paths the writer makes one block, with empty text.
    ASSERT_EQ(write_blocks(std::vector<std::u16string>{}, blocks), WriteResult::written);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(text_of(blocks[0]), u"");
}

// Takes the chained blocks apart again, checking the layout on the way.
std::vector<std::u16string> entries_of(const Blocks& blocks) {
    std::vector<std::u16string> entries;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const std::u16string all = units_of(blocks[b]);
        // Each block needs a zero unit, and its text stops there.
        const std::size_t end = all.find(u'\0');
        EXPECT_NE(end, std::u16string::npos) << "block " << b << " has no terminator";
        std::u16string text = all.substr(0, end);
        const bool last = b + 1 == blocks.size();
        // For the last block the name part is empty and the chain is not checked.
        const std::u16string chain = u"\r\nconmap:" + u16(last ? "" : blocks[b + 1].name());
        if (!last) {
            // CR LF, "conmap:", the next name, a zero unit: the block's last line.
            EXPECT_GE(text.size(), chain.size());
            EXPECT_EQ(text.substr(text.size() - chain.size()), chain) << "block " << b;
            text.resize(text.size() - chain.size());
        }
        // rfind with position 0 returns 0 only when the text starts with "conmap:".
        EXPECT_NE(text.rfind(u"conmap:", 0), 0u) << "a chain line first in block " << b;
        std::size_t start = 0;
        for (;;) {
            std::size_t crlf = text.find(u"\r\n", start);
            // When crlf is npos, the count npos - start takes the rest of the text as the last
            // entry.
            entries.push_back(text.substr(start, crlf - start));
            if (crlf == std::u16string::npos) break;
            start = crlf + 2;
        }
    }
    return entries;
}

TEST(HandoffWriter, ALongSelectionIsChainedInOrderAndNeverPastABlocksEnd) {
    std::vector<std::u16string> paths;
    // Lengths run 150, 161, 172 and on to 469 units, each block's entries filled with one letter.
    for (int i = 0; i < 30; ++i) paths.push_back(path_of(150 + 11 * i, u'a' + i % 26));
    Blocks blocks;
    ASSERT_EQ(write_blocks(paths, blocks), WriteResult::written);
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_EQ(blocks.first_name(), blocks[0].name());
    EXPECT_EQ(entries_of(blocks), paths);
}

TEST(HandoffWriter, ABlockTakesEntriesWhileTheChainLineStillFitsBehindThem) {
    // Two entries that fill the room before the chain line exactly, then the same with one unit
    // more: the second entry moves to the next block.
    for (std::size_t extra : {0, 1}) {
        // For extra 0: kMaxEntryUnits - 6 units, then CR LF, then "C:\x" (4 units) add up to
        // kMaxEntryUnits, the room before the chain line, exactly. For extra 1 the same sum is one
        // unit over.
        const std::vector<std::u16string> paths = {path_of(kMaxEntryUnits - 6 + extra), u"C:\\x",
                                                   u"C:\\y"};
        Blocks blocks;
        ASSERT_EQ(write_blocks(paths, blocks), WriteResult::written);
        EXPECT_EQ(entries_of(blocks), paths);
        ASSERT_EQ(blocks.size(), 2u) << extra;
        const std::u16string first = text_of(blocks[0]);
        const std::u16string chain = u"\r\nconmap:" + u16(blocks[1].name());
        if (extra == 0) {
            EXPECT_EQ(first, paths[0] + u"\r\n" + paths[1] + chain);
            EXPECT_EQ(text_of(blocks[1]), u"C:\\y");
        } else {
            EXPECT_EQ(first, paths[0] + chain);
            EXPECT_EQ(text_of(blocks[1]), u"C:\\x\r\nC:\\y");
        }
    }
}

TEST(HandoffWriter, PathsTheBlocksCannotCarryUnchangedAreRefusedBeforeAnythingIsMade) {
    // An empty path, one unit over kMaxEntryUnits, an embedded zero unit, an embedded CR LF, and a
    // path starting with "conmap:".
    const std::u16string bad[] = {
        u"",
        path_of(kMaxEntryUnits + 1),
        std::u16string(u"C:\\a\0b", 6),
        u"C:\\a\r\nC:\\b",
        u"conmap:Globalx",
    };
    for (const auto& p : bad) {
        Blocks blocks;
        // A suitable path first shows that one bad path refuses the whole list without making a
        // block.
        EXPECT_EQ(write_blocks({u"C:\\fine", p}, blocks), WriteResult::unsuitable_path);
        EXPECT_EQ(blocks.size(), 0u);
        EXPECT_EQ(blocks.first_name(), "");
    }
    Blocks blocks;
    // A truncated UTF-8 sequence fails conversion to UTF-16 and is refused the same way.
    EXPECT_EQ(write_blocks(std::vector<std::string>{"C:\\\xC3"}, blocks),
              WriteResult::unsuitable_path);
    EXPECT_EQ(blocks.size(), 0u);
    // A lone CR or LF, quotes and a "conmap:" inside are characters like any other.
    EXPECT_EQ(write_blocks({u"C:\\a\rb", u"C:\\a\nb", u"C:\\'q' \"q\"", u"C:\\conmap:x"}, blocks),
              WriteResult::written);
}

TEST(HandoffWriter, ANameSomebodyElseHoldsIsPassedOverForAFreshOne) {
    // Another process's objects under the names the writer would pick first.
    SharedMemory first_taken = test::make_block(u"C:\\planted");
    SharedMemory chain_taken = test::make_block(u"C:\\planted too");
    const std::string good1 = fresh_shared_memory_name();
    const std::string good2 = fresh_shared_memory_name();

    Blocks blocks;
    // The first path fills one block's room, so the second needs a chained block and so a second
    // name.
    const std::vector<std::u16string> paths = {path_of(kMaxEntryUnits), u"C:\\second"};
    // The first name tried for each block is already held. The writer moves to the next name,
    // good1 for the first block and good2 for the chained one.
    ASSERT_EQ(write_blocks(paths, blocks,
                           names_from({first_taken.name(), good1, chain_taken.name(), good2})),
              WriteResult::written);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks.first_name(), good1);
    EXPECT_EQ(blocks[1].name(), good2);
    EXPECT_EQ(entries_of(blocks), paths);
    // The planted blocks are left untouched.
    EXPECT_EQ(text_of(first_taken), u"C:\\planted");
    EXPECT_EQ(text_of(chain_taken), u"C:\\planted too");
}

TEST(HandoffWriter, ABlockThatCannotBeMadeStopsTheWrite) {
    // Windows takes the "\" for a namespace that does not exist, POSIX refuses the "/".
    const std::string bad = "Globalx\\no/such";
    {
        Blocks blocks;
        EXPECT_EQ(write_blocks({u"C:\\a"}, blocks, names_from({bad})), WriteResult::create_failed);
        EXPECT_EQ(blocks.size(), 0u);
    }
    {
        // The second block fails: the first stays with its entry.
        Blocks blocks;
        const std::string good = fresh_shared_memory_name();
        EXPECT_EQ(
            write_blocks({path_of(kMaxEntryUnits), u"C:\\b"}, blocks, names_from({good, bad})),
            WriteResult::create_failed);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks.first_name(), good);
        // The first block keeps only its path, with no chain line to the block that failed.
        EXPECT_EQ(text_of(blocks[0]), path_of(kMaxEntryUnits));
    }
    {
        // Every name taken: the writer gives up instead of trying for ever.
        SharedMemory taken = test::make_block(u"x");
        Blocks blocks;
        const std::string name = taken.name();
        // The source returns the same held name on every call, so the write fails instead of
        // looping.
        EXPECT_EQ(write_blocks({u"C:\\a"}, blocks, [name] { return name; }),
                  WriteResult::create_failed);
        EXPECT_EQ(blocks.size(), 0u);
    }
    {
        // No name at all, or one too long for the room the chain line keeps.
        Blocks blocks;
        EXPECT_EQ(write_blocks({u"C:\\a"}, blocks, names_from({""})), WriteResult::create_failed);
        // "Global" plus kMaxNameUnits letters is longer than kMaxNameUnits.
        EXPECT_EQ(write_blocks({u"C:\\a"}, blocks,
                               names_from({"Global" + std::string(kMaxNameUnits, 'n')})),
                  WriteResult::create_failed);
    }
}

TEST(HandoffWriter, FailureTexts) {
    // Success maps to an empty text, and each failure to its message.
    EXPECT_EQ(failure_text(WriteResult::written), "");
    EXPECT_EQ(failure_text(WriteResult::create_failed), "Could not create file mapping object.");
    EXPECT_EQ(failure_text(WriteResult::map_failed), "Could not map view of file.");
    EXPECT_EQ(failure_text(WriteResult::unsuitable_path),
              "Could not pass the selected paths to Vaultrix.");
}

}  // namespace
}  // namespace vx::handoff
