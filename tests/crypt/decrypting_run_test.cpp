/*
 * End-to-end tests of decrypting a container into a target folder. Each test builds a container,
 * either by crypting a real tree with test::crypt or by crafting one with test::craft from block
 * buffers and an info text. It then runs test::decrypt with a ScriptedContext whose preset answers
 * stand in for the user. The checks cover the tree written under out(), the boxes, prompts and
 * status texts the context recorded, owner.decrypting_failed and what the fake services trashed.
 * Crafted info texts start with the version "0001", then give CRLF-separated fields per entry:
 * number, type letter, stored path with backslashes, payload length, block length, check value and
 * two more fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "archive/archiver.h"
#include "crypt/container.h"
#include "platform/fault.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"
#include "run_support.h"
#include "texts/messages.h"

namespace vx {
namespace {

using test::Tree;

// Every test gets a fresh temporary folder with src/ already made, and one owner that can serve
// several runs in a row; decrypting_failed and decrypt_report describe the latest run, as the
// tests that run twice show by going from 1 back to 0.
class DecryptingRun : public ::testing::Test {
protected:
    // Everything a test writes lives under this folder: src/, out/ and the container c.vx beside
    // them.
    test::TempDir dir;
    // Stands in for the services a run calls; tests read services.trashed to see whether the
    // container was deleted and set services.refuse to make a deletion fail.
    test::FakeServices services;
    // Declared after services so that it is built from an existing FakeServices; moving this line
    // above services would hand make_owner an unconstructed object.
    RunOwner owner = test::make_owner(services);
    // The context of a test's main decrypt run; later runs in the same test use fresh contexts so
    // their prompts and boxes are counted on their own.
    test::ScriptedContext ctx;

    // With no argument these give the folder itself; src() is created in SetUp, out() only by the
    // run or by a test.
    std::string src(const std::string& rel = "") const { return dir / path::join("src", rel); }
    std::string out(const std::string& rel = "") const { return dir / path::join("out", rel); }
    // Kept outside out(), so removing the target tree between runs never removes the container.
    std::string container() const { return dir / "c.vx"; }
    // The target folder as the run writes it: with the separator at its end.
    std::string td() const { return path::add_trailing_separator(out()); }

    // Failing here aborts the test before its body runs.
    void SetUp() override { ASSERT_TRUE(fs::create_directory(src())); }

    // Crypts the tree under src/d and returns the tree as it should come out.
    Tree crypt_tree(const Tree& tree, bool zip = false) {
        // Files are laid out under src(), so a tree of "d/..." names is crypted from src/d and
        // comes back as d/ under the target.
        test::make_tree(src(), tree);
        // A separate context keeps the crypting run's texts and boxes out of ctx.
        test::ScriptedContext c;
        test::crypt(owner, c, {src("d")}, container(), zip);
        EXPECT_EQ(owner.crypting_failed, 0u);
        EXPECT_TRUE(c.boxes.empty());
        // Returned unchanged so a caller can compare read_tree(out()) against it after decrypting.
        return tree;
    }
    // Sends the name under d through to_stored_path and back, so the result is spelled as the run
    // spells it after td(); for "a.txt" the stored form is "d\\a.txt". value() assumes the
    // conversion succeeds.
    std::string entry_path(const std::string& rel) const {
        return td() + from_stored_path(to_stored_path(path::join("d", rel)).value());
    }
    // Where the nth block (from 0) of the file stored as 'stored' starts in the container.
    std::uint64_t block_at(const std::string& stored, std::size_t nth = 0) const {
        // Reads the listing with the same engine, layer and key the runs use, so offsets match the
        // container on disk.
        ContainerReader reader(test::engine(), owner.layer, test::kKey);
        EXPECT_EQ(reader.open(container()), ContainerReader::Open::ok);
        for (std::size_t k = 0; k < reader.entries().size(); ++k) {
            // nth is counted down only on entries with the wanted path, so the blocks of one file
            // are taken in listing order: for nth 1 the first match turns it to 0 and fails the
            // test, the second match returns.
            if (reader.entries()[k].path == stored && nth-- == 0)
                return kDataStart + reader.offset(k);
        }
        ADD_FAILURE() << "no block " << nth << " of " << stored;
        // A missing block is already a test failure; 0 only gives callers a value to go on with.
        return 0;
    }
};

// One folder and three small files, used both as input and as the expected output.
const Tree kSmall = {
    {"d/", ""}, {"d/a.txt", "alpha"}, {"d/b.txt", "bravo"}, {"d/c.txt", "charlie"}};

TEST_F(DecryptingRun, RoundTripOfATree) {
    // Covers an empty file, one byte, exactly one block, one byte over a block, a 25 MiB file
    // spanning many blocks, nested folders and a name with an apostrophe and spaces.
    Tree tree = crypt_tree({{"d/", ""},
                            {"d/empty", ""},
                            {"d/one", "1"},
                            {"d/sub/", ""},
                            {"d/sub/deeper/", ""},
                            {"d/sub/deeper/exact", test::noise(kBlockSize, 11)},
                            {"d/sub/over", test::noise(kBlockSize + 1, 12)},
                            {"d/sub/big", test::noise(25 * 1048576, 13)},
                            {"d/it's here.txt", "q"}});
    // No delete flag is passed here, so the container must still exist afterwards.
    test::decrypt(owner, ctx, container(), out());
    EXPECT_EQ(owner.decrypting_failed, 0u);
    EXPECT_TRUE(ctx.boxes.empty());
    EXPECT_EQ(test::read_tree(out()), tree);
    // The final status text marks a run that reached its end.
    EXPECT_EQ(test::texts(ctx).back(), "Decryption completed");
    EXPECT_TRUE(fs::exists(container()));
}

TEST_F(DecryptingRun, RoundTripCompressed) {
    Tree tree = crypt_tree({{"d/", ""},
                            {"d/empty", ""},
                            {"d/text", test::text_bytes(kBlockSize + 4000)},
                            {"d/noise", test::noise(3000, 14)}},
                           true);
    // Opening the container directly shows the data area was stored zipped rather than raw, before
    // any decryption happens.
    ContainerReader reader(test::engine(), owner.layer, test::kKey);
    ASSERT_EQ(reader.open(container()), ContainerReader::Open::ok);
    EXPECT_LT(reader.data_length(), 1000000u) << "the text compresses";
    test::decrypt(owner, ctx, container(), out());
    EXPECT_EQ(owner.decrypting_failed, 0u);
    // Comparing whole vectors makes a failure print every unexpected box text.
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{});
    EXPECT_EQ(test::read_tree(out()), tree);
}

TEST_F(DecryptingRun, MissingContainerMakesNothing) {
    // The container was never made, so the run fails at its first check with M1.
    test::decrypt(owner, ctx, container(), out());
    EXPECT_EQ(owner.decrypting_failed, 1u);
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{msg::m1_missing(container())});
    // A missing container must not leave an empty target folder behind.
    EXPECT_FALSE(fs::exists(out()));
}

TEST_F(DecryptingRun, WrongKeyMakesNothing) {
    crypt_tree(kSmall);
    // The fifth argument is the delete flag and the sixth a key other than test::kKey.
    test::decrypt(owner, ctx, container(), out(), false, "87654321");
    EXPECT_EQ(owner.decrypting_failed, 1u);
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{msg::m5_info_check(container())});
    EXPECT_EQ(ctx.boxes[0].caption, "Warning");
    // The key is checked before the target folder is created, so nothing appears under out().
    EXPECT_FALSE(fs::exists(out()));
}

// Table-driven: each row either writes raw bytes or crafts a container from an info text, then
// expects either exactly one box or a clean run.
TEST_F(DecryptingRun, HeaderChecks) {
    struct Row {
        const char* what;
        // The raw-byte rows damage the service rows at the very start of the file, which craft
        // would always write correctly.
        std::string bytes;  // empty: crafted from 'info'
        std::string info;
        std::string box;  // empty: none
    };
    const std::string cp = container();
    // The last row has a version and no entries; it is the one row expected to succeed.
    const Row rows[] = {
        {"truncated", "0", "", msg::m2_unreadable(cp)},
        {"D is no number", "0      12x3" + std::string(40, ' '), "", msg::m3_service_row_1(cp)},
        {"row 2 is no number",
         "0         0" + std::string(10, ' ') + "        x8" + std::string(11, ' ') +
             std::string(8, '\0'),
         "", msg::m4_service_row_2(cp)},
        {"other version", "", "00021\r\nD\r\nx\\\r\n0\r\n0\r\n0\r\n0\r\n0", msg::m6_version(cp)},
        {"no whole entry", "", "00011\r\nD\r\nx\\", msg::m7_no_entry(cp)},
        {"only the version", "", "0001", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Removed for each row so the check on out() sees only what this row's run made.
        test::remove_tree(out());
        if (row.bytes.empty()) {
            test::Crafted c;
            c.info_text = row.info;
            test::craft(cp, c);
        } else {
            test::write_file(cp, row.bytes);
        }
        // A fresh context per row keeps each row's boxes apart.
        test::ScriptedContext c;
        test::decrypt(owner, c, cp, out());
        if (row.box.empty()) {
            EXPECT_TRUE(c.boxes.empty());
            EXPECT_EQ(owner.decrypting_failed, 0u);
            // A container with no entries still counts as success and creates the target folder,
            // empty.
            EXPECT_TRUE(fs::is_directory(out())) << "only the target folder";
            EXPECT_TRUE(test::read_tree(out()).empty());
        } else {
            EXPECT_EQ(c.box_texts(), std::vector<std::string>{row.box});
            EXPECT_EQ(owner.decrypting_failed, 1u);
            // Every header failure is found before the target folder is made.
            EXPECT_FALSE(fs::exists(out()));
        }
    }
}

TEST_F(DecryptingRun, FirstServiceRowOfTenSpacesPasses) {
    test::Crafted c;
    // One folder entry, "only\\", which comes out as the folder only/.
    c.info_text = "00011\r\nD\r\nonly\\\r\n0\r\n0\r\n0\r\n0\r\n0";
    test::craft(container(), c);
    std::string bytes = test::read_file(container());
    // Checks the layout before editing: the first service row sits at bytes 1 to 10 as a
    // right-aligned number, so a change in layout fails here instead of corrupting another field.
    ASSERT_EQ(bytes.substr(1, 10), "         0");
    // Ten spaces in place of the number must still be accepted as a valid first service row.
    bytes.replace(1, 10, std::string(10, ' '));
    test::write_file(container(), bytes);
    test::decrypt(owner, ctx, container(), out());
    EXPECT_EQ(owner.decrypting_failed, 0u);
    EXPECT_EQ(test::read_tree(out()), (Tree{{"only/", ""}}));
}

TEST_F(DecryptingRun, ExistingTargetsYesYesToAllAndNo) {
    crypt_tree(kSmall);
    ASSERT_TRUE(fs::create_directory(out()));
    // All three files already exist in the target, so each one prompts before it is written.
    test::make_tree(out(),
                    {{"d/", ""}, {"d/a.txt", "old a"}, {"d/b.txt", "old b"}, {"d/c.txt", "old c"}});

    // Yes replaces one; the others are asked again.
    ctx.yes_to_all_answers = {YesToAll::yes, YesToAll::no, YesToAll::no};
    test::decrypt(owner, ctx, container(), out());
    EXPECT_EQ(owner.decrypting_failed, 1u);
    EXPECT_EQ(ctx.prompts.size(), 3u);
    EXPECT_EQ(ctx.prompts[0].caption, "Attention");
    // The listing decides which file is asked about first, so each prompt is only checked to name
    // one of the three.
    for (const auto& prompt : ctx.prompts) {
        EXPECT_TRUE(prompt.text == msg::m10_exists(entry_path("a.txt")) ||
                    prompt.text == msg::m10_exists(entry_path("b.txt")) ||
                    prompt.text == msg::m10_exists(entry_path("c.txt")))
            << prompt.text;
    }
    int replaced = 0;
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) {
        // A replaced file no longer starts with "old".
        if (test::read_file(entry_path(n)).rfind("old", 0) != 0) ++replaced;
    }
    EXPECT_EQ(replaced, 1);
    // Each No leaves one refusal box, so two Noes give two.
    EXPECT_EQ(ctx.box_texts().size(), 2u) << "two refusals";

    // Yes to all on the first: the rest are replaced without a question.
    test::ScriptedContext all;
    // A single answer suffices: after Yes to all, no further prompt is shown.
    all.yes_to_all_answers = {YesToAll::yes_to_all};
    test::decrypt(owner, all, container(), out());
    // The counter now reads 0, so it describes this run only, not the previous one.
    EXPECT_EQ(owner.decrypting_failed, 0u);
    EXPECT_EQ(all.prompts.size(), 1u);
    EXPECT_EQ(test::read_tree(out()), kSmall);
}

TEST_F(DecryptingRun, YesToAllStillAsksForAnOldFileThatCannotGo) {
    crypt_tree(kSmall);
    ASSERT_TRUE(fs::create_directory(out()));
    // b.txt exists as a folder holding a file, so the old entry cannot be removed to make way for
    // the new file.
    test::make_tree(out(), {{"d/", ""}, {"d/a.txt", "old"}, {"d/b.txt/", ""}, {"d/b.txt/x", "x"}});
    ctx.yes_to_all_answers = {YesToAll::yes_to_all};
    // Yes to all covers the question of replacing; these two answers go to the two M11 boxes, and
    // after the No the entry is refused with M12.
    ctx.answers = {Answer::yes, Answer::no};
    test::decrypt(owner, ctx, container(), out());
    EXPECT_EQ(owner.decrypting_failed, 1u);
    const std::string b = entry_path("b.txt");
    EXPECT_EQ(ctx.box_texts(),
              (std::vector<std::string>{msg::m11_old_not_deleted(b), msg::m11_old_not_deleted(b),
                                        msg::m12_refused(b)}));
    // Yes to all still applies to the entries that can be replaced.
    EXPECT_EQ(test::read_file(entry_path("a.txt")), "alpha");
    EXPECT_EQ(test::read_file(entry_path("c.txt")), "charlie");
}

TEST_F(DecryptingRun, MultiBlockFileOverAnExistingTarget) {
    // Two blocks plus five bytes gives big three blocks.
    const std::string big = test::noise(2 * kBlockSize + 5, 15);
    crypt_tree({{"d/", ""}, {"d/big", big}, {"d/after", "after"}});
    ASSERT_TRUE(fs::create_directory(out()));
    test::make_tree(out(), {{"d/", ""}, {"d/big", "old"}});

    ctx.yes_to_all_answers = {YesToAll::yes};
    test::decrypt(owner, ctx, container(), out());
    // Only the first block of an existing file prompts; the later blocks continue the same file.
    EXPECT_EQ(ctx.prompts.size(), 1u) << "asked once, for the first block";
    EXPECT_EQ(owner.decrypting_failed, 0u);
    EXPECT_TRUE(test::read_file(entry_path("big")) == big);

    // Refused: the later blocks pass over silently; the entries after it still come out right.
    test::write_file(entry_path("big"), "old");
    // after must be recreated in the second run without any prompt.
    fs::remove_file(entry_path("after"));
    test::ScriptedContext no;
    no.yes_to_all_answers = {YesToAll::no};
    test::decrypt(owner, no, container(), out());
    EXPECT_EQ(no.prompts.size(), 1u);
    // A refusal shows one box for the whole file, not one per block.
    EXPECT_EQ(no.box_texts(), std::vector<std::string>{msg::m12_refused(entry_path("big"))});
    EXPECT_EQ(test::read_file(entry_path("big")), "old");
    EXPECT_EQ(test::read_file(entry_path("after")), "after");
    EXPECT_EQ(owner.decrypting_failed, 1u);
}

TEST_F(DecryptingRun, DamagedBlockYesGoesOnNoStops) {
    // Two files of one block each, after the folder entry d.
    crypt_tree({{"d/", ""}, {"d/a.txt", test::noise(64, 16)}, {"d/b.txt", test::noise(64, 18)}});
    // The listing decides which file's block comes first; that one is damaged.
    std::string first;
    {
        ContainerReader reader(test::engine(), owner.layer, test::kKey);
        ASSERT_EQ(reader.open(container()), ContainerReader::Open::ok);
        // Entry 0 is the folder d, so entry 1 is the file whose block comes first in the data
        // area.
        first = reader.entries()[1].path == "d\\a.txt" ? "a.txt" : "b.txt";
    }
    const std::string second = first == "a.txt" ? "b.txt" : "a.txt";
    test::flip_bit(container(), 11 + 3);
    // M15 names the entry by its path relative to the target, not by the full target path.
    const std::string rp = from_stored_path("d\\" + first);

    // Yes to the damage box goes on with the next entries, even though the run is flagged to
    // delete the container.
    ctx.answers = {Answer::yes};
    test::decrypt(owner, ctx, container(), out(), true);
    EXPECT_EQ(owner.decrypting_failed, 1u);
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{msg::m15_check(rp, container())});
    // The damaged file is not left under its own name.
    EXPECT_FALSE(fs::exists(entry_path(first))) << "the damaged target is removed";
    EXPECT_EQ(test::read_file(entry_path(second)).size(), 64u);
    // A failed run keeps the container despite the delete flag, and nothing is sent to trash.
    EXPECT_TRUE(fs::exists(container())) << "kept after a failure";
    EXPECT_TRUE(services.trashed.empty());

    test::remove_tree(out());
    // No answers are scripted here, so the damage box gets the context's default, which ends the
    // run at that entry.
    test::ScriptedContext no;
    test::decrypt(owner, no, container(), out());
    EXPECT_EQ(owner.decrypting_failed, 1u);
    EXPECT_FALSE(fs::exists(entry_path(second))) << "stopped at once";
    // A stopped run still ends with the completion text and reports 100 percent.
    EXPECT_EQ(test::texts(no).back(), "Decryption completed");
    EXPECT_EQ(no.reports.back().position, 100);
}

TEST_F(DecryptingRun, DeleteContainerAfterASuccessfulRun) {
    crypt_tree(kSmall);
    // With the delete flag set, a successful run trashes the container through the services.
    test::decrypt(owner, ctx, container(), out(), true);
    EXPECT_EQ(owner.decrypting_failed, 0u);
    EXPECT_EQ(services.trashed, std::vector<std::string>{container()});
    EXPECT_FALSE(fs::exists(container()));
    auto t = test::texts(ctx);
    // Deleting comes just before the final completion text.
    EXPECT_EQ(t[t.size() - 2], "Deleting file: " + container());

    // M17 answered No: the container stays and the run still counts as done.
    test::remove_tree(out());
    // An empty tree adds nothing, so this recrypts the src/d left from the first half.
    crypt_tree({});
    // The fake refuses to trash this path, so each deletion attempt fails.
    services.refuse = {container()};
    test::ScriptedContext no;
    // Yes goes on the first run and the first M17; the No goes on the second M17, after which the
    // container is left in place.
    no.answers = {Answer::yes, Answer::no};
    test::decrypt(owner, no, container(), out(), true);
    // A container that could not be deleted does not make the run fail.
    EXPECT_EQ(owner.decrypting_failed, 0u);
    EXPECT_EQ(no.box_texts(),
              std::vector<std::string>(2, msg::m17_container_not_deleted(container())));
    EXPECT_TRUE(fs::exists(container()));
}

TEST_F(DecryptingRun, CraftedPathsNeverLeaveTheTarget) {
    Buffer evil = test::bytes_of("evil");
    // The check value matches "evil", so the blocks themselves pass the check; only their paths
    // are wrong.
    const std::string cv = std::to_string(padded_check_value(test::engine(), evil));
    test::Crafted c;
    c.blocks = {evil, evil};
    // Entry 1 climbs two folders up, entry 2 is absolute, and entry 3 is an empty file with a
    // plain name.
    c.info_text =
        "0001"
        "1\r\nF\r\n..\\..\\evil.txt\r\n4\r\n8\r\n" +
        cv +
        "\r\n0\r\n0\r\n"
        "2\r\nF\r\n/tmp/evil.txt\r\n4\r\n8\r\n" +
        cv +
        "\r\n0\r\n0\r\n"
        "3\r\nF\r\ngood.txt\r\n0\r\n0\r\n0\r\n0\r\n0";
    test::craft(container(), c);
    ASSERT_TRUE(fs::create_directory(dir / "a"));
    // The target is dir/a/out, so two levels up from it is dir itself; the checks below look there
    // and in dir/a.
    const std::string target = dir / path::join("a", "out");
    // Yes to every box, so the run goes on past each bad entry to good.txt.
    ctx.default_answer = Answer::yes;
    test::decrypt(owner, ctx, container(), target);
    EXPECT_EQ(owner.decrypting_failed, 1u);
    // One box for each bad path; the first one treats the climbing path as damage of its entry.
    EXPECT_EQ(ctx.boxes.size(), 2u);
    EXPECT_EQ(ctx.boxes[0].text, msg::m15_check(from_stored_path("..\\..\\evil.txt"), container()));
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    EXPECT_FALSE(fs::exists(dir / path::join("a", "evil.txt")));
    // Only the entry with a plain name is written, and only inside the target.
    EXPECT_EQ(test::read_tree(target), (Tree{{"good.txt", ""}}));
}

TEST_F(DecryptingRun, LengthsThatDoNotFitAreDamage) {
    Buffer data = test::bytes_of("12345678");
    const std::string cv = std::to_string(padded_check_value(test::engine(), data));
    test::Crafted c;
    // Only one 8-byte block is stored; the four entries point at it with lengths that cannot fit.
    c.blocks = {data};
    c.info_text =
        "0001"
        "1\r\nF\r\nlong\r\n9\r\n8\r\n" +
        cv +
        "\r\n0\r\n0\r\n"  // payload > block
        "2\r\nF\r\nfar\r\n8\r\n800\r\n" +
        cv +
        "\r\n0\r\n0\r\n"  // beyond the data
        "3\r\nF\r\nneg\r\n8\r\n-8\r\n" +
        cv +
        "\r\n0\r\n0\r\n"  // negative block
        "4\r\nF\r\nword\r\nabc\r\n8\r\n" +
        cv + "\r\n0\r\n0";  // no number
    test::craft(container(), c);
    ctx.default_answer = Answer::yes;
    test::decrypt(owner, ctx, container(), out());
    EXPECT_EQ(owner.decrypting_failed, 1u);
    // Each of the four entries gives its own box, since the default Yes goes on after each one.
    EXPECT_EQ(ctx.boxes.size(), 4u);
    EXPECT_TRUE(test::read_tree(out()).empty());
}

// Asks for a stop once the first block of the named file has been reported.
class StopAtContext : public test::ScriptedContext {
public:
    // Matched anywhere in a status text, so a short name can match more texts than intended.
    std::string name;

protected:
    void show_text(const std::string& text) override {
        // The base class records the text first, so a stop requested here still leaves the text in
        // the record.
        ScriptedContext::show_text(text);
        if (text.find(name) != std::string::npos) request_stop();
    }
};

TEST_F(DecryptingRun, StopEndsAsFailedAndKeepsTheContainer) {
    // Three blocks, so the stop comes while big is still partly written.
    crypt_tree({{"d/", ""}, {"d/big", test::noise(2 * kBlockSize + 5, 17)}});
    StopAtContext c;
    c.name = "big";
    test::decrypt(owner, c, container(), out(), true);
    EXPECT_EQ(owner.decrypting_failed, 1u);
    EXPECT_TRUE(fs::exists(container()));
    EXPECT_TRUE(services.trashed.empty());
    // Stopping mid-file leaves no partial file in the target.
    EXPECT_FALSE(fs::exists(entry_path("big"))) << "no half-written file";
}

// The numbers for a front end's status line: entry by entry over the blocks of the data area, up
// to the whole of it.
TEST_F(DecryptingRun, ReportsHowFarItHasGotInNumbers) {
    // big is kBlockSize + 5 bytes, so it takes two blocks.
    crypt_tree({{"d/", ""}, {"d/a.txt", "alpha"}, {"d/big", test::noise(kBlockSize + 5, 2)}});
    test::decrypt(owner, ctx, container(), out());
    ASSERT_EQ(owner.decrypting_failed, 0u);
    const auto pieces = test::progress_pieces(ctx);
    // One run gives one sequence of progress reports.
    ASSERT_EQ(pieces.size(), 1u);
    const std::vector<Progress>& p = pieces[0];
    EXPECT_EQ(p.front().item, 1u);
    EXPECT_EQ(p.front().done, 0u);
    EXPECT_EQ(p.back().items, 4u);  // d, a.txt, two blocks of big
    EXPECT_EQ(p.back().item, 4u);
    // The last report covers the whole data area.
    EXPECT_EQ(p.back().done, p.back().total);
    // The total includes a.txt's block as well as big's two, so it exceeds big's length alone.
    EXPECT_GT(p.back().total, kBlockSize + 5);
}

// What a run that did not restore everything leaves for its summary: the files it put in place,
// and the ones it did not, each once.
TEST_F(DecryptingRun, ReportsWhatItRestoredAndWhatNot) {
    const std::string big = test::noise(kBlockSize + 5, 23);
    // Three files: a.txt is restored, big is damaged, and c.txt is kept because the user declines.
    crypt_tree({{"d/", ""}, {"d/a.txt", "alpha"}, {"d/big", big}, {"d/c.txt", "charlie"}});
    // Damages a byte inside big's second block, so big fails only after its first block was
    // written.
    test::flip_bit(container(), block_at("d\\big", 1) + 2);
    ASSERT_TRUE(fs::create_directory(out()));
    // An existing c.txt forces a prompt, and the default No keeps the old one.
    test::make_tree(out(), {{"d/", ""}, {"d/c.txt", "old c"}});
    ctx.default_answer = Answer::yes;       // go on after the damage
    ctx.default_yes_to_all = YesToAll::no;  // keep the old c.txt
    test::decrypt(owner, ctx, container(), out());
    EXPECT_EQ(owner.decrypting_failed, 1u);
    const DecryptReport& r = owner.decrypt_report;
    EXPECT_TRUE(r.entries_walked);
    // Only a.txt counts; the folder d is not among the restored files.
    EXPECT_EQ(r.restored, 1u);
    // Sorted because the order of not_restored follows the listing.
    std::vector<std::string> names = r.not_restored;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{from_stored_path("d\\big"), from_stored_path("d\\c.txt")}));
    // Zero is passed as the last count for this run's summary.
    EXPECT_EQ(decrypt_summary(r, td()), msg::decrypted_partly(td(), 1, r.not_restored, 0));

    // Nothing to say after a run that never got to the entries.
    test::ScriptedContext wrong;
    test::decrypt(owner, wrong, container(), out(), false, "87654321");
    // A run stopped at the wrong key never walks the entries, so decrypt_summary returns nothing.
    EXPECT_FALSE(decrypt_summary(owner.decrypt_report, td()));
}

// --- zipped in memory and by 7-Zip
// ----------------------------------------------------------------

// Containers zipped in memory (vx) and by 7-Zip (the window) are one format: each archiver
// decrypts what the other zipped, a file of several blocks and an incompressible one included.
TEST_F(DecryptingRun, ZippedContainersAreInterchangeable) {
    test::make_tree(src(), {{"d/", ""},
                            {"d/empty", ""},
                            {"d/log", test::text_bytes(kBlockSize + 300000)},
                            {"d/noise", test::noise(200000, 24)},
                            {"d/sub/", ""},
                            {"d/sub/a", "alpha"}});
    // Read back from disk so the expected tree is exactly what make_tree wrote.
    const Tree tree = test::read_tree(src());
    const struct {
        const char* what;
        Archiver* zipped_by;
        Archiver* unzipped_by;
    } rows[] = {
        {"in memory, then 7-Zip", &Archiver::in_memory(), &Archiver::external()},
        {"7-Zip, then in memory", &Archiver::external(), &Archiver::in_memory()},
        {"in memory both ways", &Archiver::in_memory(), &Archiver::in_memory()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        test::remove_tree(out());
        // Each row crypts afresh, so no row decrypts another row's container.
        fs::remove_file(container());
        test::ScriptedContext c, d;
        // The archiver is swapped between crypting and decrypting, so each row checks one
        // direction between the two.
        owner.archiver = r.zipped_by;
        test::crypt(owner, c, {src("d")}, container(), true);
        ASSERT_EQ(owner.crypting_failed, 0u);
        EXPECT_TRUE(c.boxes.empty());
        owner.archiver = r.unzipped_by;
        test::decrypt(owner, d, container(), out());
        EXPECT_EQ(owner.decrypting_failed, 0u);
        // An archiver that cannot read the other's zip would show up here as a box.
        EXPECT_EQ(d.box_texts(), std::vector<std::string>{});
        EXPECT_EQ(test::read_tree(out()), tree);
    }
}

// A block zipped by another method than deflate is unzipped by 7-Zip even when vx's archiver
// reads ahead in memory.
TEST_F(DecryptingRun, ABlockOfAnotherMethodIsUnzippedBySevenZip) {
    const std::string plain = test::text_bytes(200000);
    test::write_file(dir / "temp.part", plain);
    // Makes a zip with BZip2 through 7-Zip, in a hidden process, from a temporary file.
    process::Result made = process::run_hidden(
        process::join_command_line({default_archiver_setup().program, "a", "-tzip", "-mm=BZip2",
                                    dir / "b.zip", dir / "temp.part"}));
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const std::string zipped = test::read_file(dir / "b.zip");
    // The check value is computed over the unzipped text, not the zip bytes.
    Buffer check(plain.begin(), plain.end());
    test::Crafted c;
    c.blocks = {Buffer(zipped.begin(), zipped.end()), test::bytes_of("plain")};
    // The block length rounds the zip's size up to a multiple of 8; for 1234 bytes, (1234 + 7) / 8
    // * 8 = 1240. The last field is 1 on the zipped entry and 0 on the plain one.
    c.info_text =
        "0001"
        "1\r\nF\r\nbz\r\n" +
        std::to_string(zipped.size()) + "\r\n" + std::to_string((zipped.size() + 7) / 8 * 8) +
        "\r\n" + std::to_string(padded_check_value(test::engine(), check)) +
        "\r\n0\r\n1\r\n"
        "2\r\nF\r\nafter\r\n5\r\n8\r\n" +
        std::to_string(padded_check_value(test::engine(), c.blocks[1])) + "\r\n0\r\n0";
    test::craft(container(), c);
    // Forces the in-memory archiver, which must still hand this block to 7-Zip.
    owner.archiver = &Archiver::in_memory();
    test::decrypt(owner, ctx, container(), out());
    EXPECT_EQ(owner.decrypting_failed, 0u);
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{});
    EXPECT_EQ(test::read_tree(out()), (Tree{{"bz", plain}, {"after", "plain"}}));
}

// --- nothing lost
// ---------------------------------------------------------------------------------

// An old file is replaced only by the whole, checked new one: a damaged block, a full disk or a
// stop in the middle of a file leaves it as it was, and nothing under a temporary name.
TEST_F(DecryptingRun, AnOldFileSurvivesEveryReplacementThatFails) {
    const std::string big = test::noise(2 * kBlockSize + 5, 21);
    const Tree tree = crypt_tree({{"d/", ""}, {"d/a.txt", test::noise(64, 22)}, {"d/big", big}});
    const Tree old = {{"d/", ""}, {"d/a.txt", "old a"}, {"d/big", "old big"}};
    // The undamaged container, rewritten before each row since some rows damage it in place.
    const std::string fresh = test::read_file(container());
    struct Row {
        const char* what;
        std::function<void()> damage;
        std::optional<fault::Plan> fault;
        // 0 never matches, because the counter is incremented before the comparison and so starts
        // at 1.
        int stop_at = 0;  // the user stops at the status of this block of big (from 1)
        Tree left;
    };
    const Row rows[] = {
        {"a damaged one-block file",
         [&] { test::flip_bit(container(), block_at("d\\a.txt") + 9); },
         std::nullopt,
         0,
         {{"d/", ""}, {"d/a.txt", "old a"}, {"d/big", big}}},
        {"the damaged last block of a file in several",
         [&] { test::flip_bit(container(), block_at("d\\big", 2) + 1); },
         std::nullopt,
         0,
         {{"d/", ""}, {"d/a.txt", tree.at("d/a.txt")}, {"d/big", "old big"}}},
        {"a disk that fills up in the middle of a file", nullptr,
         fault::Plan{std::nullopt, 0, 3 * kBlockSize / 2}, 0, old},
        {"a stop in the middle of a file", nullptr, std::nullopt, 2, old},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from the fresh container and the same old tree in the target.
        test::write_file(container(), fresh);
        if (row.damage) row.damage();
        test::remove_tree(out());
        ASSERT_TRUE(fs::create_directory(out()));
        test::make_tree(out(), old);
        test::ScriptedContext c;
        // Yes everywhere: each existing file is replaced and every damage box goes on, so only the
        // failure itself can keep an old file.
        c.default_yes_to_all = YesToAll::yes;
        c.default_answer = Answer::yes;
        int big_blocks = 0;
        // Counts the status texts that mention big, one per block, and stops the run at the row's
        // block.
        c.on_text = [&](const std::string& t) {
            if (t.find("big") != std::string::npos && ++big_blocks == row.stop_at) c.request_stop();
        };
        // The fault scope lives only while the run does; reset ends it before the test reads the
        // tree back.
        std::optional<fault::Scope> faults;
        if (row.fault) faults.emplace(*row.fault);
        test::decrypt(owner, c, container(), out());
        faults.reset();
        EXPECT_EQ(owner.decrypting_failed, 1u);
        // Entries come in the order of the listing: a file before the fault may be new, but none
        // is anything but its old or its whole new self, and big is what the row says.
        Tree got = test::read_tree(out());
        // A file written before the fault may be new, but it must never be a mix of the two or a
        // truncated copy.
        for (const auto& [name, bytes] : got) {
            EXPECT_TRUE(bytes == tree.at(name) || bytes == old.at(name)) << name;
        }
        EXPECT_EQ(got.size(), row.left.size());
        EXPECT_TRUE(got["d/big"] == row.left.at("d/big"));
        // Only the damage rows fix which of a.txt and big are new; the fault and stop rows land
        // where the listing order puts them.
        if (row.damage) {
            EXPECT_EQ(got, row.left);
        }
        // No file is left under a temporary name in the target.
        EXPECT_EQ(test::temporaries(out("d")), std::vector<std::string>{});
    }
}

// A crafted container that gives one entry number to two paths: the second file is a file of
// its own, asked about like any other, never appended to the first.
TEST_F(DecryptingRun, AnEntryNumberOfTwoPathsNeverWritesUnasked) {
    Buffer a = test::bytes_of("new");
    Buffer b = test::bytes_of("evil");
    test::Crafted c;
    c.blocks = {a, b};
    // Both entries carry number 1; the second points at a path that already exists in the target.
    c.info_text =
        "0001"
        "1\r\nF\r\nnew.txt\r\n3\r\n8\r\n" +
        std::to_string(padded_check_value(test::engine(), a)) +
        "\r\n1\r\n0\r\n"
        "1\r\nF\r\nprecious.doc\r\n4\r\n8\r\n" +
        std::to_string(padded_check_value(test::engine(), b)) + "\r\n1\r\n0";
    test::craft(container(), c);
    ASSERT_TRUE(fs::create_directory(out()));
    test::write_file(out("precious.doc"), "mine");
    test::decrypt(owner, ctx, container(), out());
    // Only the existing precious.doc prompts, and the context's default answer refuses it.
    EXPECT_EQ(ctx.prompts.size(), 1u);
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{msg::m12_refused(td() + "precious.doc")});
    // new.txt holds only its own block; "evil" is neither added to it nor written over
    // precious.doc.
    EXPECT_EQ(test::read_tree(out()), (Tree{{"new.txt", "new"}, {"precious.doc", "mine"}}));
}

// A block length that is no whole number of 8-byte units is damage of that entry: the run asks
// whether to go on, and the later entries come out.
TEST_F(DecryptingRun, ABlockOfNoWholeUnitsIsDamageOfItsEntryOnly) {
    Buffer good = test::bytes_of("good!");
    test::Crafted c;
    // The second block holds 16 bytes, but its entry claims 12, which is not a whole number of
    // 8-byte units.
    c.blocks = {good, Buffer(16, 'o')};
    c.info_text =
        "0001"
        "1\r\nF\r\ngood\r\n5\r\n8\r\n" +
        std::to_string(padded_check_value(test::engine(), good)) +
        "\r\n0\r\n0\r\n"
        "2\r\nF\r\nodd\r\n5\r\n12\r\n0\r\n0\r\n0\r\n"
        "3\r\nF\r\nafter\r\n0\r\n0\r\n0\r\n0\r\n0";
    test::craft(container(), c);
    ctx.default_answer = Answer::yes;
    test::decrypt(owner, ctx, container(), out());
    EXPECT_EQ(owner.decrypting_failed, 1u);
    // The box names the entry by its path alone, and only the bad entry gets one.
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{msg::m15_check("odd", container())});
    EXPECT_EQ(test::read_tree(out()), (Tree{{"good", "good!"}, {"after", ""}}));
}

// A zipped block that would expand past one block is damage, found without expanding it.
TEST_F(DecryptingRun, AZippedBlockLargerThanABlockIsDamage) {
    // One byte more than a block, all zeros, so it zips to far less than its full size.
    const Buffer zeros(kBlockSize + 1, 0);
    Buffer zipped;
    {
        test::ScriptedContext zipper;
        // Zipped with the same function the run uses, in a context of its own.
        ASSERT_TRUE(zip_part(zipper, "bomb", zeros, zipped));
    }
    // Confirms the block on disk is small, so only its expanded size exceeds a block.
    ASSERT_LT(zipped.size(), 100000u);
    // The check value is computed over the unzipped bytes, as for any zipped block.
    Buffer copy = zeros;
    test::Crafted c;
    c.blocks = {zipped};
    c.info_text =
        "0001"
        "1\r\nF\r\nbomb\r\n" +
        std::to_string(zipped.size()) + "\r\n" + std::to_string((zipped.size() + 7) / 8 * 8) +
        "\r\n" + std::to_string(padded_check_value(test::engine(), copy)) +
        "\r\n0\r\n1\r\n"
        "2\r\nF\r\nafter\r\n0\r\n0\r\n0\r\n0\r\n0";
    test::craft(container(), c);
    ctx.default_answer = Answer::yes;
    test::decrypt(owner, ctx, container(), out());
    // The entry fails with the unzip message, and the next entry still comes out.
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{msg::m14_unzip("bomb", container())});
    EXPECT_EQ(test::read_tree(out()), (Tree{{"after", ""}}));
    // The archiver's working folder is gone after the run, so the rejected block leaves nothing
    // behind.
    EXPECT_FALSE(fs::exists(archiver_job(default_archiver_setup()).folder));
}

// The container is read through the handle the run opened: a container put in its place while
// the run goes on (a new one crypted to the same name) changes nothing. On Windows the open
// container cannot even be replaced.
TEST_F(DecryptingRun, ReadsOneContainerFromStartToEnd) {
    const Tree tree = crypt_tree(kSmall);
    const std::string other = dir / "other.vx";
    {
        test::TempDir elsewhere;
        test::make_tree(elsewhere.path(),
                        {{"d/", ""}, {"d/a.txt", "other a"}, {"d/b.txt", "other b"}});
        test::ScriptedContext c;
        // A second container under another name, with different contents for a.txt and b.txt, so
        // any mixing would show in the output.
        test::crypt(owner, c, {elsewhere / "d"}, other);
    }
    ctx.on_progress = [&](const Progress& p) {
        // Once the run reaches its second entry, the other container is moved over the one being
        // decrypted.
        if (p.item == 2) fs::rename(other, container(), true);
    };
    test::decrypt(owner, ctx, container(), out());
    EXPECT_EQ(owner.decrypting_failed, 0u);
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{});
    // Every file still comes from the container the run opened.
    EXPECT_EQ(test::read_tree(out()), tree);
}

// A container decrypted into the folder it lies in, holding a file of its own name: that entry
// is refused without a question, and Decrypt && Delete keeps the container.
TEST_F(DecryptingRun, NeverWritesOverTheContainerItDecrypts) {
    crypt_tree({{"d/", ""}, {"d/c.vx", "an older container"}, {"d/y", "y"}});
    ASSERT_TRUE(fs::create_directory(out()));
    // The container is moved to the exact place where its own entry c.vx would be written.
    ASSERT_TRUE(fs::create_directory(out("d")));
    const std::string inside = entry_path("c.vx");
    ASSERT_TRUE(fs::rename(container(), inside, false));
    const std::string bytes = test::read_file(inside);
    // Yes to all by default, so any prompt would have been answered yes; the empty prompts show
    // the entry was refused before any question.
    ctx.default_yes_to_all = YesToAll::yes_to_all;
    test::decrypt(owner, ctx, inside, out(), true);
    EXPECT_EQ(owner.decrypting_failed, 1u);
    // The one box names the container as the entry's target.
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{msg::over_container(inside)});
    EXPECT_TRUE(ctx.prompts.empty());
    // The container's bytes are unchanged and y is still restored; the failed run does not trash
    // the container despite the delete flag.
    EXPECT_EQ(test::read_file(inside), bytes);
    EXPECT_EQ(test::read_file(entry_path("y")), "y");
    EXPECT_TRUE(services.trashed.empty());
}

}  // namespace
}  // namespace vx
