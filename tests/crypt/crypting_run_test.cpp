/*
 * Runs whole crypting jobs against a temporary source tree, with fake services and a scripted
 * context. Each test then inspects the container bytes, the reader's view of the entries, the
 * texts, progress and message boxes the run produced, and what is left on disk. Most tests go
 * through test::crypt. Those that need deleting, emailing or a hand-filled list build a
 * ProgressCrypting with job_for and call crypting_run directly. Failure tests share one rule,
 * checked by expect_no_container_left: a failed run leaves neither the target nor a temporary
 * beside it. The counters crypting_failed and crypting_declined are read after each run, and the
 * next run resets them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "archive/archiver.h"
#include "crypt/container.h"
#include "platform/fault.h"
#include "platform/file_access.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"
#include "run_support.h"
#include "texts/messages.h"

namespace vx {
namespace {

using test::Tree;

class CryptingRun : public ::testing::Test {
protected:
    test::TempDir dir;
    test::FakeServices services;
    RunOwner owner = test::make_owner(services);
    // Collects the problems add_path reports; no test here inspects it.
    Problems problems_;
    test::ScriptedContext ctx;

    std::string src(const std::string& rel = "") const { return dir / path::join("src", rel); }
    std::string target(const std::string& name = "out.vx") const { return dir / name; }

    // Every source lives under 'src' in the temporary folder, so a target written to the folder
    // itself lies beside the sources.
    void SetUp() override { ASSERT_TRUE(fs::create_directory(src())); }

    // A job for the owner's file list, as the window fills it.
    ProgressCrypting job_for(const std::string& t) {
        ProgressCrypting job;
        job.owner = &owner;
        job.key = test::kKey;
        job.target = t;
        return job;
    }

    std::vector<Entry> entries_of(const std::string& container) {
        // Opens with the owner's layer and the test key, the ones the run crypted with, and fails
        // the test if the container does not open.
        ContainerReader reader(test::engine(), owner.layer, test::kKey);
        EXPECT_EQ(reader.open(container), ContainerReader::Open::ok);
        return reader.entries();
    }
    // Nothing but the sources and what the test made itself is left in the test folder.
    void expect_no_container_left(const std::string& t) {
        EXPECT_FALSE(fs::exists(t));
        // Temporaries are looked for in the target's own folder, where the run keeps its
        // unfinished container.
        EXPECT_EQ(test::temporaries(path::folder(t)), std::vector<std::string>{});
    }
};

TEST_F(CryptingRun, FolderWithAThreeByteFileGivesTheDocumentedLayout) {
    test::make_tree(src(), {{"Work/", ""}, {"Work/a.txt", "abc"}});
    test::crypt(owner, ctx, {src("Work")}, target());
    ASSERT_EQ(owner.crypting_failed, 0u);

    std::string bytes = test::read_file(target());
    // One selected folder gives mark 0 as the first character, and D = 8 says eight bytes follow
    // row 1 before row 2.
    EXPECT_EQ(bytes.substr(0, 11), "0         8");
    // Row 2 starts at 11 + 8 = 19 and holds C, T and the check value as three 10-wide fields.
    std::string row2 = bytes.substr(19, 31);
    auto c = number_value(trim_spaces(row2.substr(0, 10)));
    auto t = number_value(trim_spaces(row2.substr(10, 10)));
    ASSERT_TRUE(c && t);
    EXPECT_EQ(*c % 8, 0);
    // The file is row 1 plus row 2 (11 + 31 = 42 bytes), the 8 bytes counted by D, and C bytes of
    // data.
    EXPECT_EQ(bytes.size(), 42u + 8u + static_cast<std::size_t>(*c));
    // The worked example of the format document, to the byte.
    EXPECT_EQ(bytes.size(), 130u);
    EXPECT_EQ(row2, "        80        73 2072039824");

    ContainerReader reader(test::engine(), owner.layer, test::kKey);
    ASSERT_EQ(reader.open(target()), ContainerReader::Open::ok);
    EXPECT_EQ(reader.info_text().substr(0, 5), "00011");
    // T counts the decrypted info text's own bytes, not its padding.
    EXPECT_EQ(static_cast<std::size_t>(*t), reader.info_text().size());
    const std::string cv = "-1773660000";  // the check value of "abc" padded to 4
    // Two entries: the folder with all-zero fields, then a.txt with 3 payload bytes in an 8-byte
    // block, part mark 0 and compression mark 0.
    EXPECT_EQ(reader.lines(),
              (std::vector<std::string>{"1", "D", "Work\\", "0", "0", "0", "0", "0", "2", "F",
                                        "Work\\a.txt", "3", "8", cv, "0", "0"}));
}

TEST_F(CryptingRun, BlockBoundariesEmptyFilesAndPadding) {
    // Each file probes one edge: empty, 1 byte, 16 bytes that are already whole units, exactly one
    // block, and one byte over a block.
    test::make_tree(src(), {{"d/", ""},
                            {"d/empty", ""},
                            {"d/one", "x"},
                            {"d/sixteen", "0123456789abcdef"},
                            {"d/exact", test::noise(kBlockSize, 1)},
                            {"d/over", test::noise(kBlockSize + 1, 2)}});
    test::crypt(owner, ctx, {src("d")}, target());
    ASSERT_EQ(owner.crypting_failed, 0u);
    std::map<std::string, std::vector<Entry>> by_name;
    for (const auto& e : entries_of(target())) by_name[e.path].push_back(e);

    ASSERT_EQ(by_name["d\\empty"].size(), 1u);
    const Entry& empty = by_name["d\\empty"][0];
    EXPECT_EQ(empty.kind, "F");
    // An empty file stores nothing: payload, block, check value, part mark and compression mark
    // are each '0'.
    EXPECT_EQ(empty.payload_length + empty.block_length + empty.check_value + empty.part_mark +
                  empty.compression_mark,
              "00000");

    EXPECT_EQ(by_name["d\\one"][0].block_length, "8");
    EXPECT_EQ(by_name["d\\sixteen"][0].block_length, "16") << "no padding when already whole";

    ASSERT_EQ(by_name["d\\exact"].size(), 1u);
    EXPECT_EQ(by_name["d\\exact"][0].part_mark, "0");
    // A file of exactly kBlockSize bytes stays a single entry with part mark 0, so kBlockSize is
    // 10485760.
    EXPECT_EQ(by_name["d\\exact"][0].block_length, "10485760");

    const auto& over = by_name["d\\over"];
    // One byte over a block splits into two entries with the same number, both with part mark 1: a
    // full block, then 1 byte padded to 8.
    ASSERT_EQ(over.size(), 2u);
    EXPECT_EQ(over[0].number, over[1].number);
    EXPECT_EQ(over[0].payload_length, "10485760");
    EXPECT_EQ(over[1].payload_length, "1");
    EXPECT_EQ(over[0].block_length, "10485760");
    EXPECT_EQ(over[1].block_length, "8");
    EXPECT_EQ(over[0].part_mark + over[1].part_mark, "11");
}

TEST_F(CryptingRun, SeveralEntriesMark) {
    test::make_tree(src(),
                    {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"f/", ""}, {"f/x", "4"}, {"f/y", "5"}});
    test::crypt(owner, ctx, {src("a"), src("b"), src("c")}, target("three.vx"));
    test::crypt(owner, ctx, {src("f")}, target("folder.vx"));
    // The container's first byte is the several-entries mark: 1 for three selected items, 0 for
    // one selected folder.
    EXPECT_EQ(test::read_file(target("three.vx"))[0], '1');
    EXPECT_EQ(test::read_file(target("folder.vx"))[0], '0');
}

TEST_F(CryptingRun, LargeFileReportsEachBlockAtOnePosition) {
    test::make_tree(src(), {{"big.bin", test::noise(25 * 1048576, 3)}});
    test::crypt(owner, ctx, {src("big.bin")}, target());
    ASSERT_EQ(owner.crypting_failed, 0u);
    const std::string head = "Crypting file 1 of 1: " + src("big.bin");
    // The 25 MiB file is crypted in blocks of 10, 10 and 5 MiB, with one text per block after the
    // head text.
    EXPECT_EQ(test::texts(ctx), (std::vector<std::string>{
                                    "Selecting file: " + src("big.bin"), "Preparing...", head,
                                    head + " (10.00 of 25.00 MB)", head + " (20.00 of 25.00 MB)",
                                    head + " (25.00 of 25.00 MB)", "Crypting completed"}));
    std::vector<int> positions;
    for (const auto& r : ctx.reports) {
        if (r.position >= 0) positions.push_back(r.position);
    }
    // Only three reports carry a position, and it stays 0 until the end, so the blocks inside one
    // file do not move it.
    EXPECT_EQ(positions, (std::vector<int>{0, 0, 100}));
    auto entries = entries_of(target());
    // Three entries, one per block, all numbered 1 because they belong to one file.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].number, "1");
    EXPECT_EQ(entries[2].number, "1");
}

TEST_F(CryptingRun, OnlyFoldersAndEmptyFilesIsACriticalError) {
    test::make_tree(src(), {{"f/", ""}, {"f/empty", ""}, {"f/sub/", ""}});
    // Nothing here has bytes to store; the run treats that as a critical error, shows an Error box
    // and leaves no container.
    test::crypt(owner, ctx, {src("f")}, target());
    EXPECT_EQ(owner.crypting_failed, 1u);
    ASSERT_EQ(ctx.boxes.size(), 1u);
    EXPECT_EQ(ctx.boxes[0].text, msg::critical_error());
    EXPECT_EQ(ctx.boxes[0].caption, "Error");
    EXPECT_EQ(ctx.boxes[0].type, 0x30u);
    expect_no_container_left(target());
}

TEST_F(CryptingRun, FailureRows) {
    test::make_tree(src(), {{"a.txt", "abc"}});
    struct Row {
        const char* what;
        std::vector<std::string> list;
        std::string target;
        std::string text;
        Owner owner;
    };
    const std::string missing_folder = dir / path::join("nowhere", "out.vx");
    // The first row fails on a selected item that is gone and reports over the progress dialog.
    // The second fails on a target whose folder does not exist and reports over the main window.
    const Row rows[] = {
        {"missing item",
         {src("a.txt"), src("gone.txt")},
         target(),
         msg::path_not_found(src("gone.txt")),
         Owner::progress_dialog},
        {"target cannot be made",
         {src("a.txt")},
         missing_folder,
         msg::not_saved(missing_folder),
         Owner::main_window},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test::ScriptedContext c;
        owner.file_list = row.list;
        ProgressCrypting job = job_for(row.target);
        crypting_run(c, job);
        // crypting_failed is 1 after each row, so each run sets it rather than adding to it.
        EXPECT_EQ(owner.crypting_failed, 1u);
        ASSERT_EQ(c.boxes.size(), 1u);
        EXPECT_EQ(c.boxes[0].text, row.text);
        EXPECT_EQ(c.boxes[0].caption, "Warning");
        EXPECT_EQ(c.boxes[0].type, 0x30u);
        EXPECT_EQ(c.boxes[0].owner, row.owner);
        expect_no_container_left(row.target);
    }
}

// The numbers for a front end's status line: the bytes of the selection, then the verification of
// the container's blocks, each growing to its total.
TEST_F(CryptingRun, ReportsHowFarItHasGotInNumbers) {
    test::make_tree(
        src(), {{"d/", ""}, {"d/a.txt", "abc"}, {"d/big", test::noise(2 * kBlockSize + 5, 3)}});
    owner.file_list.clear();
    add_path(owner.file_list, ctx, src("d"), true, problems_);
    ProgressCrypting job = job_for(target());
    // Deleting is asked for so the run has a third piece after crypting and verifying.
    job.delete_sources = 1;
    crypting_run(ctx, job);
    ASSERT_EQ(owner.crypting_failed, 0u);
    const auto pieces = test::progress_pieces(ctx);
    ASSERT_EQ(pieces.size(), 3u) << "crypting, verifying, deleting";
    // The selection's bytes: 3 from a.txt plus 2 * kBlockSize + 5 from big; the folder adds none.
    const std::uint64_t bytes = 3 + 2 * kBlockSize + 5;
    EXPECT_EQ(pieces[0].front().items, 3u);  // d, a.txt, big
    EXPECT_EQ(pieces[0].front().total, bytes);
    EXPECT_EQ(pieces[0].front().done, 0u);
    EXPECT_EQ(pieces[0].back().done, bytes);
    EXPECT_GT(pieces[0].size(), 4u) << "a report after each block";
    // Verifying: the entries (a folder, a file, three blocks) over the data area, to its end.
    EXPECT_EQ(pieces[1].back().items, 5u);
    EXPECT_EQ(pieces[1].back().item, 5u);
    // The data area holds padded blocks (a.txt's 3 bytes in 8, big's last 5 bytes in 8), so its
    // total may exceed the selection's bytes.
    EXPECT_GE(pieces[1].back().total, bytes);
    EXPECT_EQ(pieces[1].back().done, pieces[1].back().total);
    // Deleting: one report per selected item.
    EXPECT_EQ(pieces[2].back().items, 3u);
    EXPECT_EQ(pieces[2].back().item, 3u);
}

// The file shrinks while it is crypted, once two blocks are read: its third can no longer be.
TEST_F(CryptingRun, BlockThatCannotBeReadFailsTheRun) {
    test::make_tree(src(), {{"big.bin", test::noise(25 * 1048576, 4)}});
    test::ScriptedContext c;
    bool shrunk = false;
    c.on_progress = [&](const Progress& p) {
        // Fires once the first two 10 MiB blocks are done. The file is cut to 15 MiB, so the third
        // block, which would start at 20 MiB, lies past its end.
        if (!shrunk && p.done >= 2 * kBlockSize) {
            test::write_file(src("big.bin"), test::noise(15 * 1048576, 9));
            shrunk = true;
        }
    };
    test::crypt(owner, c, {src("big.bin")}, target());
    EXPECT_EQ(owner.crypting_failed, 1u);
    EXPECT_EQ(c.box_texts(), std::vector<std::string>{msg::part_not_read(src("big.bin"))});
    expect_no_container_left(target());
}

TEST_F(CryptingRun, ReplaceAnsweredYesNoAndUndeletable) {
    test::make_tree(src(), {{"a.txt", "new"}});
    test::write_file(target(), "old container");

    // Answering No to the replace question keeps the old target, and the run counts as both failed
    // and declined.
    ctx.answers = {Answer::no};
    test::crypt(owner, ctx, {src("a.txt")}, target());
    EXPECT_EQ(owner.crypting_failed, 1u);
    EXPECT_EQ(owner.crypting_declined, 1u);
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{msg::target_exists(target())});
    EXPECT_EQ(ctx.boxes[0].caption, "Attention");
    EXPECT_EQ(ctx.boxes[0].type, 0x134u);
    EXPECT_EQ(test::read_file(target()), "old container");
    EXPECT_EQ(test::temporaries(dir.path()), std::vector<std::string>{});

    test::ScriptedContext yes;
    yes.answers = {Answer::yes};
    test::crypt(owner, yes, {src("a.txt")}, target());
    // Answering Yes replaces the target, and both counters go back to 0.
    EXPECT_EQ(owner.crypting_failed, 0u);
    EXPECT_EQ(owner.crypting_declined, 0u);
    EXPECT_EQ(entries_of(target()).size(), 1u);

    // A folder in the target's place cannot be replaced: asked again until No.
    ASSERT_TRUE(fs::create_directory(target("taken.vx")));
    test::write_file(dir / path::join("taken.vx", "keep"), "k");
    test::ScriptedContext stuck;
    // Each Yes fails to remove the folder and leads to the question again; the third answer, No,
    // ends the run as declined.
    stuck.answers = {Answer::yes, Answer::yes, Answer::no};
    test::crypt(owner, stuck, {src("a.txt")}, target("taken.vx"));
    EXPECT_EQ(owner.crypting_declined, 1u);
    EXPECT_EQ(stuck.box_texts(),
              (std::vector<std::string>{msg::target_exists(target("taken.vx")),
                                        msg::old_target_not_deleted(target("taken.vx")),
                                        msg::old_target_not_deleted(target("taken.vx"))}));
    // The folder and its contents are left as they were.
    EXPECT_EQ(test::read_file(dir / path::join("taken.vx", "keep")), "k");
    EXPECT_EQ(test::temporaries(dir.path()), std::vector<std::string>{});
}

TEST_F(CryptingRun, CancelledRunLeavesTheOldTargetAndNoDebris) {
    test::make_tree(src(), {{"big.bin", test::noise(25 * 1048576, 5)}, {"b.txt", "b"}});
    test::write_file(target(), "old container");
    ctx.answers = {Answer::yes};
    ctx.stop_after_reports(6);  // during the big file's blocks
    // Two sources, so the stop falls while the first file is still being crypted, after the
    // replace question was answered Yes.
    test::crypt(owner, ctx, {src("big.bin"), src("b.txt")}, target());
    EXPECT_EQ(owner.crypting_failed, 1u);
    // A stop during crypting leaves the old target's bytes and no temporary.
    EXPECT_EQ(test::read_file(target()), "old container");
    EXPECT_EQ(test::temporaries(dir.path()), std::vector<std::string>{});
}

TEST_F(CryptingRun, DeletePhaseRetriesUntilNo) {
    test::make_tree(src(), {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
    services.refuse = {src("b.txt")};
    // All three answers go to boxes for b.txt: two Yes answers retry its deletion and the No gives
    // up, while a.txt and c.txt are still trashed.
    ctx.answers = {Answer::yes, Answer::yes, Answer::no};
    owner.file_list.clear();
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) owner.file_list.push_back(src(n));
    owner.several_entries = 1;
    ProgressCrypting job = job_for(target());
    job.delete_sources = 1;
    crypting_run(ctx, job);
    // A source that stays does not fail the run, since the container is done.
    EXPECT_EQ(owner.crypting_failed, 0u);
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>(3, msg::source_not_deleted(src("b.txt"))));
    EXPECT_EQ(services.trashed, (std::vector<std::string>{src("a.txt"), src("c.txt")}));
    EXPECT_TRUE(fs::exists(src("b.txt")));
    auto t = test::texts(ctx);
    EXPECT_EQ(t[t.size() - 2], "Deleting file 3 of 3: " + src("c.txt"));
    EXPECT_EQ(t.back(), "Crypting and deleting completed");
    // Verification still names each selected file, including the one that could not be deleted.
    EXPECT_NE(std::find(t.begin(), t.end(), "Verifying file 2 of 3: " + src("b.txt")), t.end());
}

TEST_F(CryptingRun, FolderDeletedFirstTakesItsContentsAlong) {
    test::make_tree(src(), {{"f/", ""}, {"f/a", "1"}, {"f/g/", ""}, {"f/g/b", "2"}});
    owner.file_list.clear();
    add_path(owner.file_list, ctx, src("f"), true, problems_);
    ProgressCrypting job = job_for(target());
    job.delete_sources = 1;
    crypting_run(ctx, job);
    EXPECT_EQ(owner.crypting_failed, 0u);
    // Only the folder itself is trashed, with a trailing separator; its file and subfolder go with
    // it rather than being trashed one by one.
    EXPECT_EQ(services.trashed, std::vector<std::string>{path::add_trailing_separator(src("f"))});
    EXPECT_FALSE(fs::exists(src("f")));
}

TEST_F(CryptingRun, VerificationCatchesADamagedContainerBeforeDeleting) {
    test::make_tree(src(), {{"a.txt", test::noise(5000, 6)}});
    owner.file_list = {src("a.txt")};
    ProgressCrypting job = job_for(target());
    job.delete_sources = 1;
    // Once the data is written, a bit of the block turns over on the disk.
    ctx.on_text = [&](const std::string& t) {
        if (t != "Crypting completed") return;
        const auto temps = test::temporaries(dir.path());
        ASSERT_EQ(temps.size(), 1u);
        test::flip_bit(dir / temps[0], 11 + 100);
    };
    crypting_run(ctx, job);
    // The damage is caught: the run fails with not_verified and nothing is trashed, so the source
    // still exists.
    EXPECT_EQ(owner.crypting_failed, 1u);
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{msg::not_verified(target())});
    EXPECT_TRUE(services.trashed.empty());
    EXPECT_TRUE(fs::exists(src("a.txt")));
}

TEST_F(CryptingRun, EmailPhase) {
    test::make_tree(src(), {{"a.txt", "abc"}});
    struct Row {
        Services::Mail result;
        std::string box;  // empty: none
    };
    const Row rows[] = {
        {Services::Mail::sent, ""},
        {Services::Mail::library_missing, msg::mail_library_missing(target())},
        {Services::Mail::function_missing, msg::mail_function_missing(target())},
        {Services::Mail::failed, msg::mail_failed(target())},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box);
        // Removes any container a previous row kept, so no row meets an existing target.
        fs::remove_file(target());
        services.mail_result = row.result;
        services.mailed.clear();
        test::ScriptedContext c;
        owner.file_list = {src("a.txt")};
        ProgressCrypting job = job_for(target());
        job.email = 1;
        crypting_run(c, job);
        EXPECT_EQ(owner.crypting_failed, 0u) << "the container is done either way";
        EXPECT_EQ(services.mailed, std::vector<std::string>{target()});
        // The mail's subject is the container's file name.
        EXPECT_EQ(services.subject, "out.vx");
        auto t = test::texts(c);
        if (row.box.empty()) {
            EXPECT_TRUE(c.boxes.empty());
            EXPECT_EQ(t.back(), "Crypting and emailing completed");
            // After a sent mail the container is removed; after any failure it stays, and the
            // closing text says that emailing failed.
            EXPECT_FALSE(fs::exists(target()));
        } else {
            EXPECT_EQ(c.box_texts(), std::vector<std::string>{row.box});
            EXPECT_EQ(t.back(), "Crypting completed. Emailing failed");
            EXPECT_TRUE(fs::exists(target()));
        }
        EXPECT_EQ(t[t.size() - 2], "Emailing file: " + target());
    }
}

TEST_F(CryptingRun, NamesThatCannotBeStoredAreRefused) {
    // Where '/' is the separator, a backslash can be part of a file name. Stored paths use a
    // backslash as separator, as in 'Work\a.txt', so such a name is refused.
    if (path::kSeparator != '/') GTEST_SKIP() << "a backslash is a separator here";
    test::make_tree(src(), {{"odd\\name.txt", "x"}});
    test::crypt(owner, ctx, {src("odd\\name.txt")}, target());
    EXPECT_EQ(owner.crypting_failed, 1u);
    EXPECT_EQ(ctx.box_texts(),
              std::vector<std::string>{msg::name_not_storable(src("odd\\name.txt"))});
    expect_no_container_left(target());
}

// A file that grows while it is crypted would be stored cut off: the run fails and says why.
TEST_F(CryptingRun, AFileThatChangesMeanwhileFailsTheRun) {
    test::make_tree(src(), {{"log.txt", test::text_bytes(kBlockSize + 3000)}, {"b.txt", "b"}});
    test::ScriptedContext c;
    c.on_progress = [&](const Progress& p) {  // once its first block is read, it grows
        // Item 1 with done == kBlockSize means log.txt's first block has been read; the file then
        // grows by 2000 bytes.
        if (p.item == 1 && p.done == kBlockSize) {
            test::write_file(src("log.txt"), test::text_bytes(kBlockSize + 5000));
        }
    };
    test::crypt(owner, c, {src("log.txt"), src("b.txt")}, target());
    EXPECT_EQ(owner.crypting_failed, 1u);
    EXPECT_EQ(c.box_texts(), std::vector<std::string>{msg::changed_while_crypted(src("log.txt"))});
    expect_no_container_left(target());
}

// The system's reason goes with the product's message, for a front end that shows it.
TEST_F(CryptingRun, AFullDiskSaysSo) {
    test::make_tree(src(), {{"a.txt", test::noise(5000, 7)}});
    {
        // While this scope lives, writing fails as on a full disk; the scope ends before the
        // checks.
        fault::Scope full(fault::Plan{std::nullopt, 0, 100});
        test::crypt(owner, ctx, {src("a.txt")}, target());
    }
    EXPECT_EQ(owner.crypting_failed, 1u);
    ASSERT_EQ(ctx.box_texts(), std::vector<std::string>{msg::not_saved(target())});
    EXPECT_FALSE(ctx.boxes[0].cause.empty());
    // The system's own wording is compared only where '/' is the separator; elsewhere the test
    // only requires a non-empty cause.
    if (path::kSeparator == '/') {
        EXPECT_EQ(ctx.boxes[0].cause, "No space left on device");
    }
    expect_no_container_left(target());
}

// Where there is no trash, the run says so once and keeps the sources; the container is done.
TEST_F(CryptingRun, NoTrashKeepsTheSourcesAndSaysSoOnce) {
    test::make_tree(src(), {{"a.txt", "a"}, {"b.txt", "b"}});
    services.no_trash = true;
    owner.file_list = {src("a.txt"), src("b.txt")};
    ProgressCrypting job = job_for(target());
    job.delete_sources = 1;
    crypting_run(ctx, job);
    EXPECT_EQ(owner.crypting_failed, 0u);
    // One box, naming the first source, for the whole run.
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{msg::no_trash(src("a.txt"))});
    EXPECT_EQ(test::read_tree(src()), (Tree{{"a.txt", "a"}, {"b.txt", "b"}}));
    // Both files are in the container even though neither source was removed.
    EXPECT_EQ(entries_of(target()).size(), 2u);
}

// --- nothing lost
// ---------------------------------------------------------------------------------

// The container never replaces one of its sources and never goes into a folder that is deleted
// (or mailed away) afterwards: refused before anything is written, whoever starts the run.
TEST_F(CryptingRun, TheContainerNeverGoesWithItsSources) {
    const bool windows = path::kSeparator == '\\';
    test::make_tree(src(), {{"Docs/", ""}, {"Docs/a.txt", "abc"}, {"B.VX", "a source"}});
    const Tree before = test::read_tree(dir.path());
    struct Row {
        const char* what;
        std::vector<std::string> selected;
        std::string target;
        bool delete_sources, email;
        std::string text;
    };
    std::vector<Row> rows = {
        {"inside a folder that is deleted",
         {src("Docs")},
         src("Docs/in.vx"),
         true,
         false,
         msg::target_inside_source(src("Docs/in.vx"), path::add_trailing_separator(src("Docs")))},
        {"inside a folder that is mailed away",
         {src("Docs")},
         src("Docs/in.vx"),
         false,
         true,
         msg::target_inside_source(src("Docs/in.vx"), path::add_trailing_separator(src("Docs")))},
        {"over a selected file",
         {src("Docs/a.txt")},
         src("Docs/a.txt"),
         false,
         false,
         msg::target_is_source(src("Docs/a.txt"))},
    };
    if (windows) {  // names compare without case: the default target of "B.VX" is the source
        rows.push_back({"over a selected file, another case",
                        {src("B.VX")},
                        src("B.vx"),
                        true,
                        false,
                        msg::target_is_source(src("B.vx"))});
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test::ScriptedContext c;
        // Yes to any question, so a refusal cannot come from a declined replace.
        c.default_answer = Answer::yes;
        owner.file_list.clear();
        for (const auto& p : row.selected) add_path(owner.file_list, c, p, true, problems_);
        ProgressCrypting job = job_for(row.target);
        job.delete_sources = row.delete_sources;
        job.email = row.email;
        crypting_run(c, job);
        EXPECT_EQ(owner.crypting_failed, 1u);
        EXPECT_EQ(c.box_texts(), std::vector<std::string>{row.text});
        EXPECT_TRUE(services.trashed.empty());
        EXPECT_TRUE(services.mailed.empty());
        // The refusal comes before writing: the whole temporary folder is as it was, and nothing
        // was trashed or mailed.
        EXPECT_EQ(test::read_tree(dir.path()), before);
    }
}

// On a file system without hard links the container still takes its name, and still never
// over a file that took the name meanwhile.
TEST_F(CryptingRun, TakesItsNameWithoutHardLinks) {
    test::make_tree(src(), {{"a.txt", "abc"}});
    // Unlike the 100 in AFullDiskSaysSo, the size field here is at its largest, so only the last
    // flag changes the run.
    fault::Scope fat(fault::Plan{std::nullopt, 0, std::numeric_limits<std::uint64_t>::max(), true});
    test::crypt(owner, ctx, {src("a.txt")}, target());
    EXPECT_EQ(owner.crypting_failed, 0u);
    EXPECT_EQ(entries_of(target()).size(), 1u);
    // No temporary remains once the container has its name.
    EXPECT_EQ(test::temporaries(dir.path()), std::vector<std::string>{});

    // Someone takes the name while the container is written: theirs stays.
    test::ScriptedContext late;
    late.on_text = [&](const std::string& t) {
        // Another file takes the target name after crypting ends and before the container is given
        // that name.
        if (t == "Crypting completed") test::write_file(target("late.vx"), "theirs");
    };
    test::crypt(owner, late, {src("a.txt")}, target("late.vx"));
    EXPECT_EQ(owner.crypting_failed, 1u);
    // The run fails with not_saved rather than writing over the late file.
    EXPECT_EQ(late.box_texts(), std::vector<std::string>{msg::not_saved(target("late.vx"))});
    EXPECT_EQ(test::read_file(target("late.vx")), "theirs");
    EXPECT_EQ(test::temporaries(dir.path()), std::vector<std::string>{});
}

// Where the mail client reads the attachment only when the mail goes (xdg-email), the container
// stays and the user is told so.
TEST_F(CryptingRun, AMailClientThatReadsLaterKeepsTheContainer) {
    test::make_tree(src(), {{"a.txt", "abc"}});
    // The fake reports that the mail client will read the attachment only later.
    services.mail_result = Services::Mail::handed_over;
    owner.file_list = {src("a.txt")};
    ProgressCrypting job = job_for(target());
    job.email = 1;
    crypting_run(ctx, job);
    EXPECT_EQ(owner.crypting_failed, 0u);
    EXPECT_EQ(services.mailed, std::vector<std::string>{target()});
    // The box, captioned Attention, tells the user the container was kept; the run still ends as
    // completed, and the container opens.
    EXPECT_EQ(ctx.box_texts(), std::vector<std::string>{msg::mail_handed_over(target())});
    EXPECT_EQ(ctx.boxes[0].caption, "Attention");
    EXPECT_EQ(test::texts(ctx).back(), "Crypting and emailing completed");
    EXPECT_EQ(entries_of(target()).size(), 1u);
}

// What processes that no longer exist left beside the target and in TEMP goes; nothing else.
TEST_F(CryptingRun, RemovesWhatEndedRunsLeftBehind) {
    test::make_tree(src(), {{"a.txt", "abc"}});
    // Taken to be the id of a process that has ended.
    const std::string ended = "999999999";
    // Temporaries are named .vx-<process id>-<number>.tmp; this one belongs to the ended process.
    test::write_file(dir / (".vx-" + ended + "-1.tmp"), "half a container");
    test::write_file(dir / (".vx-" + std::to_string(fs::process_id()) + "-77.tmp"), "mine");
    // Its name has no number where the process id goes, so the run must leave it alone.
    test::write_file(dir / ".vx-x-1.tmp", "not one of ours");
    const ArchiverJob stale = archiver_job({"", default_archiver_setup().temp_directory});
    // A work folder named Vaultrix-<id> for the ended process, beside the archiver's own temp
    // folder.
    const std::string work = path::join(path::folder(stale.folder), "Vaultrix-" + ended);
    ASSERT_TRUE(process::make_work_directory(work));
    test::write_file(path::join(work, "temp.part"), "plain bytes");

    test::crypt(owner, ctx, {src("a.txt")}, target());
    EXPECT_EQ(owner.crypting_failed, 0u);
    // The ended run's temporary and work folder are gone, while this process's own temporary and
    // the foreign name remain.
    EXPECT_FALSE(fs::exists(dir / (".vx-" + ended + "-1.tmp")));
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(fs::exists(dir / (".vx-" + std::to_string(fs::process_id()) + "-77.tmp")));
    EXPECT_TRUE(fs::exists(dir / ".vx-x-1.tmp"));
}

}  // namespace
}  // namespace vx
