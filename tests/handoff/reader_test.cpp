/*
 * Checks read_list and read_block against blocks written by write_blocks or built by hand with
 * make_block. It covers what a completed list holds, how chained blocks are followed, and which
 * broken layouts give an "unexpected end" error or a warning. The HandoffReader fixture makes real
 * files in a temporary folder and collects message boxes in a ScriptedContext, so each test checks
 * both the ListResult and the boxes shown. Block text is UTF-16, with entries split at CR LF and a
 * "conmap:" line naming the next block.
 */
#include <gtest/gtest.h>

#include "block_support.h"
#include "handoff/format.h"
#include "handoff/reader.h"
#include "handoff/writer.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "scripted_context.h"
#include "temp_dir.h"

namespace vx::handoff {
namespace {

using test::make_block;
using test::u16;

// Real files, as the shell hands over.
class HandoffReader : public ::testing::Test {
protected:
    // Creates a one-byte file under the temporary folder and returns its full path, so entries
    // name files that exist.
    std::string file(const std::string& name) {
        const std::string p = dir_ / name;
        test::write_file(p, "x");
        return p;
    }

    // Writes 'paths', reads them back through the first block.
    ListResult hand_over(const std::vector<std::string>& paths,
                         std::size_t* block_count = nullptr) {
        // blocks stays in scope until read_list returns, so every written block is still there to
        // open.
        Blocks blocks;
        EXPECT_EQ(write_blocks(paths, blocks), WriteResult::written);
        if (block_count) *block_count = blocks.size();
        return read_list(blocks.first_name(), context_);
    }

    // A broken chain discards the entries already read: every field goes back to its empty value,
    // and the last box names the block given here.
    void expect_unexpected_end(const ListResult& r, const std::string& name) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.first_entry, "");
        EXPECT_EQ(r.entry_count, 0u);
        EXPECT_FALSE(r.several_entries);
        EXPECT_FALSE(r.close_after_run);
        EXPECT_TRUE(r.paths.empty());
        ASSERT_FALSE(context_.boxes.empty());
        const Message& box = context_.boxes.back();
        EXPECT_EQ(box.text, "Mapping file object '" + name + "' unexpected end!");
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.type, mb::kWarning);
        EXPECT_EQ(box.owner, Owner::progress_dialog);
    }

    test::TempDir dir_;
    test::ScriptedContext context_;
};

TEST_F(HandoffReader, OnePath) {
    const std::string a = file("report.doc");
    ListResult r = hand_over({a});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.first_entry, a);
    EXPECT_EQ(r.entry_count, 1u);
    EXPECT_FALSE(r.several_entries);
    // A completed list asks for the program to close after its run.
    EXPECT_TRUE(r.close_after_run);
    EXPECT_EQ(r.paths, std::vector<std::string>{a});
    EXPECT_TRUE(context_.boxes.empty());
}

TEST_F(HandoffReader, ThreePathsOneOfThemAFolderComeBackAsHandedOver) {
    const std::string a = file("a.txt"), b = file("b.txt");
    const std::string sub = dir_ / "sub";
    ASSERT_TRUE(fs::create_directory(sub));
    file(path::join("sub", "inner.txt"));
    ListResult r = hand_over({a, b, sub});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.first_entry, a);
    // Entries of the hand-off, not files found: the selecting worker adds the folder's contents.
    EXPECT_EQ(r.entry_count, 3u);
    EXPECT_TRUE(r.several_entries);
    EXPECT_EQ(r.paths, (std::vector<std::string>{a, b, sub}));
}

TEST_F(HandoffReader, ChainedBlocksComeBackInOrderWithOneCount) {
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back(
            file(std::string(120, static_cast<char>('a' + i % 26)) + std::to_string(i)));
    }
    std::size_t blocks = 0;
    // Forty names of 121 or 122 characters, plus the folder's path, force write_blocks to chain.
    ListResult r = hand_over(paths, &blocks);
    EXPECT_GE(blocks, 3u);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.first_entry, paths.front());
    // entry_count sums the entries over all blocks, not per block.
    EXPECT_EQ(r.entry_count, paths.size());
    EXPECT_TRUE(r.several_entries);
    EXPECT_TRUE(r.close_after_run);
    EXPECT_EQ(r.paths, paths);
    EXPECT_TRUE(context_.boxes.empty());
}

TEST_F(HandoffReader, ApostrophesAndNonAsciiComeBackUnchanged) {
    const std::vector<std::string> paths = {
        file("it's mine.txt"),
        file("'quoted'"),
        file("\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88"),  // Czech
        file("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"),                 // Japanese
        file("\xF0\x9F\x98\x80 smile"),                                   // past U+FFFF
    };
    ListResult r = hand_over(paths);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.first_entry, paths.front());
    EXPECT_EQ(r.paths, paths);
    EXPECT_TRUE(context_.boxes.empty()) << context_.box_texts().front();
}

TEST_F(HandoffReader, AnEmptyFirstBlockIsACompletedRequestWithNothing) {
    // A first block with empty text still completes: ok, no entries, no box.
    SharedMemory empty = make_block(u"");
    ListResult r = read_list(empty.name(), context_);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.first_entry, "");
    EXPECT_EQ(r.entry_count, 0u);
    EXPECT_FALSE(r.several_entries);
    EXPECT_TRUE(r.close_after_run);
    EXPECT_TRUE(r.paths.empty());
    EXPECT_TRUE(context_.boxes.empty());
}

TEST_F(HandoffReader, AChainLineFirstIsUnexpectedEndOfThatBlock) {
    SharedMemory next = make_block(u16(file("a.txt")));
    // The chain line comes before any entry, so the error names the block holding it, first.
    SharedMemory first = make_block(u"conmap:" + u16(next.name()));
    expect_unexpected_end(read_list(first.name(), context_), first.name());
    EXPECT_EQ(context_.boxes.size(), 1u);
}

TEST_F(HandoffReader, AChainLineBeforeAnotherLineIsUnexpectedEndOfTheAnnouncedBlock) {
    SharedMemory next = make_block(u16(file("c.txt")));
    // The chain line sits between two entries instead of ending the block, so the error names the
    // block it announces, next.
    SharedMemory first = make_block(u16(file("a.txt")) + u"\r\nconmap:" + u16(next.name()) +
                                    u"\r\n" + u16(file("b.txt")));
    expect_unexpected_end(read_list(first.name(), context_), next.name());
    EXPECT_EQ(context_.boxes.size(), 1u);
}

TEST_F(HandoffReader, AChainThatComesBackIsUnexpectedEndNotALoop) {
    // Block names are fresh for every block: one named again is broken data.
    const std::string a = file("a.txt");
    // second exists before first is written so its name can go into first's chain line. Once
    // filled, it points back at first, and the error names first, the block reached twice.
    SharedMemory second = make_block(u"");
    SharedMemory first = make_block(u16(a) + u"\r\nconmap:" + u16(second.name()));
    test::fill(second, u16(a) + u"\r\nconmap:" + u16(first.name()));
    expect_unexpected_end(read_list(first.name(), context_), first.name());
}

TEST_F(HandoffReader, ABlockThatDoesNotExistIsAWarning) {
    const std::string missing = fresh_shared_memory_name();
    ListResult r = read_list(missing, context_);
    ASSERT_EQ(context_.boxes.size(), 1u);
    // A name with no object behind it gives a warning owned by the progress dialog, not an error.
    EXPECT_EQ(context_.boxes[0].text, "Mapping file object '" + missing + "' cannot be opened!");
    EXPECT_EQ(context_.boxes[0].caption, "Warning");
    EXPECT_EQ(context_.boxes[0].type, mb::kWarning);
    EXPECT_EQ(context_.boxes[0].owner, Owner::progress_dialog);
    // No lines from it: a completed request with nothing in it.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.entry_count, 0u);
    EXPECT_TRUE(r.paths.empty());
}

TEST_F(HandoffReader, AChainedBlockThatIsGoneEndsTheListAfterItsWarning) {
    const std::string a = file("a.txt"), b = file("b.txt");
    const std::string gone = fresh_shared_memory_name();
    // The chain names a block never created. The two entries read before it stay, and the only box
    // is the warning for the missing block.
    SharedMemory first = make_block(u16(a) + u"\r\n" + u16(b) + u"\r\nconmap:" + u16(gone));
    ListResult r = read_list(first.name(), context_);
    EXPECT_EQ(context_.box_texts(),
              std::vector<std::string>{"Mapping file object '" + gone + "' cannot be opened!"});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.entry_count, 2u);
    EXPECT_EQ(r.paths, (std::vector<std::string>{a, b}));
}

TEST(HandoffReadBlock, LinesAreSplitAtCrLfOnly) {
    test::ScriptedContext context;
    // Only the pair CR LF ends a line. A lone CR, a lone LF, apostrophes, double quotes, commas
    // and semicolons stay inside the line.
    SharedMemory block =
        make_block(u"C:\\it's here\r\n'C:\\quoted'\r\n\"C:\\dq\"\r\nC:\\a\rb\nc\r\nC:\\x, y; z");
    EXPECT_EQ(read_block(block.name(), context),
              (std::vector<std::string>{"C:\\it's here", "'C:\\quoted'", "\"C:\\dq\"",
                                        "C:\\a\rb\nc", "C:\\x, y; z"}));
    EXPECT_TRUE(context.boxes.empty());
}

TEST(HandoffReadBlock, ABlockWithoutATerminatorIsReadToItsEndAndNoFurther) {
    test::ScriptedContext context;
    // Every unit is nonzero, so there is no terminator. The single line is exactly kBlockUnits
    // long, ending with "end", and nothing past the block is read.
    std::u16string full(kBlockUnits, u'x');
    full.replace(0, 4, u"C:\\a");
    full.replace(kBlockUnits - 3, 3, u"end");
    SharedMemory block = make_block(full);
    const auto lines = read_block(block.name(), context);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), kBlockUnits);
    EXPECT_EQ(lines[0].substr(0, 4), "C:\\a");
    EXPECT_EQ(lines[0].substr(kBlockUnits - 3), "end");
}

TEST(HandoffReadBlock, AWholeBlockOfNonAsciiTextIsNeverCut) {
    // Three UTF-8 bytes for each unit: a buffer sized by units would keep a third of it.
    test::ScriptedContext context;
    // One unit short of a full block, every unit the same CJK character.
    const std::u16string cjk(kBlockUnits - 1, u'\u65E5');
    SharedMemory block = make_block(cjk);
    const auto lines = read_block(block.name(), context);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(u16(lines[0]), cjk);
}

TEST(HandoffWriterAndReader, ReleasedBlocksOutliveTheirWriter) {
    test::TempDir dir;
    const std::string a = dir / "a.txt";
    test::write_file(a, "x");
    std::string first;
    {
        Blocks blocks;
        ASSERT_EQ(write_blocks(std::vector<std::string>{a}, blocks), WriteResult::written);
        first = blocks.first_name();
        // release keeps the block after blocks goes out of scope. discard below removes it.
        blocks.release();
    }
    test::ScriptedContext context;
    ListResult r = read_list(first, context);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.paths, std::vector<std::string>{a});
    SharedMemory::discard(first);
}

}  // namespace
}  // namespace vx::handoff
