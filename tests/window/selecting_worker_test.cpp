/*
 * Checks the selecting worker, which turns chosen, dropped, single or handed-off paths into the
 * window's flat file list, and selection_stands, which later accepts or refuses that list. Each
 * test builds a small tree in a temporary folder and runs selecting_worker through run_worker with
 * a ScriptedContext that records status reports and message boxes. Problems met during the walk
 * are kept in the ProgressSelecting job and named only when selection_stands runs with a second
 * context that plays the main thread. Further tests cover choosing between crypting and
 * decrypting, the dialog and browser start folders, and shared-memory hand-off.
 */
#include "window/selecting_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "handoff/writer.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/shared_memory.h"
#include "scripted_context.h"
#include "temp_dir.h"
#include "texts/messages.h"

namespace vx::window {
namespace {

using test::ScriptedContext;
using test::TempDir;
using test::write_file;

// A one-character string, so the separator can be concatenated with std::string; folder entries in
// the list end with it.
const std::string kSep(1, path::kSeparator);

// src/
//   docs/  a.txt  .hidden  inner/  deep.bin
//   note.txt
// others/  y.txt
struct Tree {
    // Declared first because members are initialised in declaration order, and every path below is
    // computed from dir.
    TempDir dir;
    std::string src = dir / "src";
    std::string docs = path::join(src, "docs");
    std::string note = path::join(src, "note.txt");
    // Lies outside src, so cases can pick items from two different parent folders.
    std::string y = dir / ("others" + kSep + "y.txt");
    Tree() {
        // Listed parent first, so each folder is created after the one it sits in.
        for (const std::string& f : {src, docs, path::join(docs, "inner"), dir / "others"})
            fs::create_directory(f);
        write_file(path::join(docs, "a.txt"), "a");
        write_file(path::join(docs, ".hidden"), "h");
        write_file(path::join(docs, "inner" + kSep + "deep.bin"), "d");
        write_file(note, "n");
        write_file(y, "y");
    }
    // The five entries a walk of docs yields: docs and inner with a trailing separator, and the
    // three files without one.
    std::set<std::string> docs_entries() const {
        const std::string d = docs + kSep;
        return {d, d + "a.txt", d + ".hidden", d + "inner" + kSep, d + "inner" + kSep + "deep.bin"};
    }
};

// Every folder entry is followed at once by everything below it, and by nothing else.
void expect_depth_first(const FileList& list) {
    // For each folder entry, j skips the run of entries that share its prefix; any later entry
    // with that prefix would mean the folder's contents were split. Files are skipped because only
    // folders own entries below them.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!path::ends_with_separator(list[i])) continue;
        std::size_t j = i + 1;
        while (j < list.size() && list[j].compare(0, list[i].size(), list[i]) == 0) ++j;
        for (std::size_t k = j; k < list.size(); ++k)
            EXPECT_NE(list[k].compare(0, list[i].size(), list[i]), 0) << list[k];
    }
}

// Runs the selecting worker; 'job' keeps what it found.
int run_worker(WindowState& w, ScriptedContext& ctx, RequestKind kind,
               const std::vector<std::string>& paths, const std::string& text,
               ProgressSelecting& job) {
    // job.paths only points at the caller's vector, so job must not read it once that vector is
    // gone.
    job.window = &w;
    job.kind = kind;
    job.paths = &paths;
    job.text = text;
    return selecting_worker(ctx, job);
}

// For cases that check only WindowState and the context; the job is dropped on return.
int run_worker(WindowState& w, ScriptedContext& ctx, RequestKind kind,
               const std::vector<std::string>& paths, const std::string& text = "") {
    ProgressSelecting job;
    return run_worker(w, ctx, kind, paths, text, job);
}

TEST(SelectingWorker, AFolderComesFirstThenEverythingBelowItHiddenFilesIncluded) {
    Tree t;
#ifdef _WIN32
    auto hidden = fs::attributes(path::join(t.docs, ".hidden"));
    ASSERT_TRUE(hidden && (*hidden & fs::kHidden)) << "the fixture's hidden file is not hidden";
#endif
    WindowState w;
    w.close_after_run = 1;
    ScriptedContext ctx;
    // A folder and then a file: the folder expands in place, five entries, before note.txt, giving
    // six in all.
    const std::vector<std::string> chosen = {t.docs, t.note};
    EXPECT_EQ(run_worker(w, ctx, RequestKind::dialog_selection, chosen), 1);

    ASSERT_EQ(w.file_list.size(), 6u);
    EXPECT_EQ(w.file_list.front(), t.docs + kSep);
    EXPECT_EQ(w.file_list.back(), t.note);
    // end() - 1 leaves out note.txt, so the set compares just the folder's five entries whatever
    // their order inside it.
    std::set<std::string> got(w.file_list.begin(), w.file_list.end() - 1);
    EXPECT_EQ(got, t.docs_entries());
    expect_depth_first(w.file_list);
    EXPECT_EQ(w.several_entries, 1u);
    // A dialog selection resets close_after_run even though it was set beforehand.
    EXPECT_EQ(w.close_after_run, 0u);
    EXPECT_TRUE(ctx.boxes.empty());
    // One status text per path.
    EXPECT_EQ(ctx.reports.size(), 6u);
    // The report names docs without the trailing separator that its list entry carries.
    EXPECT_EQ(ctx.reports.front().text, "Selecting file: " + t.docs);
}

// Every problem of a selection is named in one box, and nothing is selected: the user fixes them
// all in one go.
TEST(SelectingWorker, EveryProblemOfASelectionIsNamedInOneBox) {
    Tree t;
    WindowState w;
    // ctx plays the worker thread and boxes the main thread, so the worker's own silence can be
    // checked apart from the final box.
    ScriptedContext ctx, boxes;
    const std::string gone = path::join(t.src, "gone"), lost = path::join(t.src, "lost");
    std::vector<std::string> dropped = {gone, t.note, lost};
    std::vector<std::string> lines = {msg::problem_missing(gone), msg::problem_missing(lost)};
#ifndef _WIN32
    const std::string pipe = path::join(t.src, "pipe");
    // A named pipe is neither file nor folder, so the worker must record it as a special item.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    dropped.push_back(pipe);
    lines.push_back(msg::problem_special(pipe, "a named pipe"));
#endif
    ProgressSelecting job;
    run_worker(w, ctx, RequestKind::dropped_files, dropped, "", job);
    EXPECT_TRUE(ctx.boxes.empty()) << "nothing is said item by item";
    // The third argument false means nothing was cancelled; the fourth true means the selection is
    // to be crypted.
    EXPECT_FALSE(selection_stands(w, job, false, true, boxes));
    EXPECT_TRUE(w.file_list.empty());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    std::string expected = msg::selection_refused(lines, 0);
    // The system's reason follows each missing item's line; the lines themselves are these.
    for (const auto& line : lines) {
        // Each line is searched without its last character, because for a missing item more text
        // follows at that point.
        EXPECT_NE(boxes.boxes[0].text.find(line.substr(0, line.size() - 1)), std::string::npos)
            << line;
    }
    EXPECT_EQ(boxes.boxes[0].caption, "Warning");
    EXPECT_EQ(boxes.boxes[0].owner, Owner::main_window);
}

// A name a container cannot store refuses a selection to crypt, not one to decrypt.
TEST(SelectingWorker, NamesThatCannotBeStoredRefuseACryptingSelection) {
    // Backslash and colon are plain name characters only where the separator is '/'.
    if (path::kSeparator != '/') GTEST_SKIP() << "such names cannot be made here";
    Tree t;
    const std::string odd = path::join(t.src, "a\\b.vx"), colon = path::join(t.src, "c:d");
    write_file(odd, "x");
    write_file(colon, "y");
    // The same two names are refused for crypting, in one box naming both, and accepted for
    // decrypting.
    for (bool crypting : {true, false}) {
        WindowState w;
        ScriptedContext ctx, boxes;
        ProgressSelecting job;
        const std::vector<std::string> dropped = {odd, colon};
        run_worker(w, ctx, RequestKind::dropped_files, dropped, "", job);
        EXPECT_EQ(selection_stands(w, job, false, crypting, boxes), !crypting);
        if (crypting) {
            EXPECT_EQ(boxes.box_texts(),
                      std::vector<std::string>{msg::selection_refused(
                          {msg::problem_unstorable(odd), msg::problem_unstorable(colon)}, 0)});
        }
    }
}

// A path given twice, or one inside another selected folder, is selected once.
TEST(SelectingWorker, RepeatsAndItemsInsideSelectedFoldersComeOnce) {
    Tree t;
    WindowState w;
    ScriptedContext ctx;
    const std::string inner = path::join(t.docs, "inner");
    // inner and a.txt fall away because docs covers them, and the second note.txt as a repeat,
    // leaving job.items as note.txt then docs.
    const std::vector<std::string> dropped = {inner, t.note, t.docs, t.note,
                                              path::join(t.docs, "a.txt")};
    ProgressSelecting job;
    run_worker(w, ctx, RequestKind::dropped_files, dropped, "", job);
    EXPECT_EQ(job.items, (std::vector<std::string>{t.note, t.docs}));
    // Six is docs with its four entries below plus note.txt.
    EXPECT_EQ(w.file_list.size(), 6u);
    std::set<std::string> distinct(w.file_list.begin(), w.file_list.end());
    EXPECT_EQ(distinct.size(), w.file_list.size()) << "no entry twice";
    // The count is of top-level items, two here, not of the six list entries.
    EXPECT_EQ(mode_for_paths(job.items).count, 2u);
}

// single_path takes its path from text, not from paths, and clears both flags even when they were
// set.
TEST(SelectingWorker, ASinglePathClearsTheRequestFlags) {
    Tree t;
    WindowState w;
    w.several_entries = 1;
    w.close_after_run = 1;
    ScriptedContext ctx;
    run_worker(w, ctx, RequestKind::single_path, {}, t.docs);
    std::set<std::string> got(w.file_list.begin(), w.file_list.end());
    EXPECT_EQ(got, t.docs_entries());
    EXPECT_EQ(w.several_entries, 0u);
    EXPECT_EQ(w.close_after_run, 0u);
}

// inner/back leads back to docs: it is listed once as a folder entry but not walked into, so the
// walk ends.
TEST(SelectingWorker, ALinkBackToAnAncestorIsEnteredOnce) {
    Tree t;
    std::error_code ec;
    std::filesystem::create_directory_symlink(
        std::filesystem::u8path(t.docs),
        std::filesystem::u8path(path::join(t.docs, "inner" + kSep + "back")), ec);
    // Where the system refuses folder links, the case is skipped rather than failed.
    if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
    WindowState w;
    ScriptedContext ctx;
    run_worker(w, ctx, RequestKind::single_path, {}, t.docs);
    std::set<std::string> expected = t.docs_entries();
    expected.insert(t.docs + kSep + "inner" + kSep + "back" + kSep);
    std::set<std::string> got(w.file_list.begin(), w.file_list.end());
    EXPECT_EQ(got, expected);
    // Equal sizes of list and set prove that no entry was listed twice.
    EXPECT_EQ(w.file_list.size(), expected.size());
}

TEST(SelectingWorker, AStopEndsTheWalk) {
    Tree t;
    WindowState w;
    ScriptedContext ctx;
    // The context asks for a stop after two status reports; with one report per path the list can
    // hold at most two entries.
    ctx.stop_after_reports(2);
    run_worker(w, ctx, RequestKind::single_path, {}, t.docs);
    EXPECT_LE(w.file_list.size(), 2u);
}

// Only the parents of the chosen items are compared; entries below a chosen folder never count
// against the rule.
TEST(SameFolderRule, OnlyTheTopLevelItemsDecide) {
    Tree t;
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        bool stands;
    };
    const Case cases[] = {
        {"a folder and a file next to it", {t.docs, t.note}, true},
        {"files of two folders", {t.note, t.y}, false},
        {"two folders of different parents", {t.docs, t.dir / "others"}, false},
        {"a folder, then a file of another", {t.docs, t.y}, false},
    };
    for (const auto& c : cases) {
        WindowState w;
        ScriptedContext worker, main_thread;
        ProgressSelecting job;
        // Each case gets fresh state, so a refusal in one cannot leak into the next.
        run_worker(w, worker, RequestKind::dropped_files, c.paths, "", job);
        EXPECT_EQ(selection_stands(w, job, false, true, main_thread), c.stands) << c.name;
        if (c.stands) {
            EXPECT_FALSE(w.file_list.empty()) << c.name;
            EXPECT_TRUE(main_thread.boxes.empty()) << c.name;
            continue;
        }
        EXPECT_TRUE(w.file_list.empty()) << c.name;
        ASSERT_EQ(main_thread.boxes.size(), 1u) << c.name;
        EXPECT_EQ(main_thread.boxes[0].text,
                  "All selected files must be from one folder!\r\n\r\nPlease, select files again.");
        EXPECT_EQ(main_thread.boxes[0].caption, "Warning");
        EXPECT_EQ(main_thread.boxes[0].owner, Owner::main_window);
    }
}

TEST(SameFolderRule, ADriveRootPasses) {
    // The list is set by hand, so the root and entries one folder deep must pass without a walk.
    const std::string root = path::kSeparator == '\\' ? "C:\\" : "/";
    WindowState w;
    w.file_list = {root, root + "a.txt", root + "Docs" + kSep, root + "Docs" + kSep + "b"};
    ScriptedContext boxes;
    EXPECT_TRUE(selection_stands(w, ProgressSelecting(), false, false, boxes));
    EXPECT_EQ(w.file_list.size(), 4u);
}

// The third argument true marks a cancelled run: the list is cleared and no box is shown.
TEST(SameFolderRule, ACancelledSelectionIsCleared) {
    Tree t;
    WindowState w;
    w.file_list = {t.note};
    ScriptedContext boxes;
    EXPECT_FALSE(selection_stands(w, ProgressSelecting(), true, true, boxes));
    EXPECT_TRUE(w.file_list.empty());
    EXPECT_TRUE(boxes.boxes.empty());
    // Nothing left to crypt is no selection either: the command stays off.
    EXPECT_FALSE(selection_stands(w, ProgressSelecting(), false, true, boxes));
}

// Only a single path ending in lowercase ".vx" is decrypted; "A.VX", two containers, any other
// name and an empty list are crypted.
TEST(SelectionMode, OneContainerIsDecryptedEverythingElseCrypted) {
    const struct {
        std::vector<std::string> paths;
        bool crypting;
    } cases[] = {
        {{"a.vx"}, false}, {{"A.VX"}, true},     {{"a.vx", "b.vx"}, true},
        {{"a.doc"}, true}, {{"a.vx.doc"}, true}, {{}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crypting_for(c.paths), c.crypting) << (c.paths.empty() ? "" : c.paths[0]);
    }
    // Takes its path from the first item and counts all items, two here; crypting follows
    // crypting_for and variant is 0.
    ModeRequest m = mode_for_paths({"C:\\d\\a.txt", "C:\\d\\b.txt"});
    EXPECT_EQ(m.path, "C:\\d\\a.txt");
    EXPECT_EQ(m.count, 2u);
    EXPECT_TRUE(m.crypting);
    EXPECT_EQ(m.variant, 0);
    EXPECT_EQ(mode_for_paths({}).count, 0u);
    // Keeps the text up to and including its last separator; text without one gives an empty
    // folder.
    EXPECT_EQ(open_dialog_folder("3 items selected"), "");
    EXPECT_EQ(open_dialog_folder(""), "");
    EXPECT_EQ(open_dialog_folder("d" + kSep + "a.txt"), "d" + kSep);

    WindowState w;
    w.first_entry = "C:\\d\\a.txt";
    w.entry_count = 3;
    // With the second argument true, path and count come from first_entry and entry_count, three
    // here, and the given variant is kept.
    ModeRequest h = mode_for_command_line(w, true, "Globals1.", true, 1);
    EXPECT_EQ(h.path, "C:\\d\\a.txt");
    EXPECT_EQ(h.count, 3u);
    EXPECT_TRUE(h.crypting);
    EXPECT_EQ(h.variant, 1);
    // With false, the text is the path and count is 1; crypting follows the name, and variant
    // becomes 0 although 2 was passed.
    ModeRequest s = mode_for_command_line(w, false, "C:\\d\\a.vx", true, 2);
    EXPECT_EQ(s.path, "C:\\d\\a.vx");
    EXPECT_EQ(s.count, 1u);
    EXPECT_FALSE(s.crypting);
    EXPECT_EQ(s.variant, 0);
}

// The folder browser opens at the proposed target, or the nearest folder above it that exists.
TEST(SelectionMode, TheFolderBrowserStartsAtTheProposedFolder) {
    Tree t;
    // The trailing separator is dropped; a target that does not exist yet, one or two levels deep,
    // starts at docs.
    EXPECT_EQ(browse_start(t.docs + kSep), t.docs);
    EXPECT_EQ(browse_start(path::join(t.docs, "Container") + kSep), t.docs);
    EXPECT_EQ(browse_start(path::join(t.docs, "not" + kSep + "yet") + kSep), t.docs);
    EXPECT_EQ(browse_start(""), "");
}

TEST(HandoffSelection, TheListedPathsAndTheRequestsFlags) {
    Tree t;
    handoff::Blocks blocks;
    // write_blocks puts the paths into shared memory; its first block's name is handed to the
    // worker as text.
    ASSERT_EQ(handoff::write_blocks(std::vector<std::string>{t.docs, t.note}, blocks),
              handoff::WriteResult::written);
    WindowState w;
    ScriptedContext ctx;
    // A hand-off keeps the first path without a separator and the count of listed paths, and sets
    // both flags to 1.
    EXPECT_EQ(run_worker(w, ctx, RequestKind::handoff_list, {}, blocks.first_name()), 1);
    EXPECT_EQ(w.first_entry, t.docs);
    EXPECT_EQ(w.entry_count, 2u);
    EXPECT_EQ(w.several_entries, 1u);
    EXPECT_EQ(w.close_after_run, 1u);
    // The folder with everything below it, then the file.
    ASSERT_EQ(w.file_list.size(), 6u);
    EXPECT_EQ(w.file_list.front(), t.docs + kSep);
    EXPECT_EQ(std::set<std::string>(w.file_list.begin(), w.file_list.end() - 1), t.docs_entries());
    EXPECT_EQ(w.file_list.back(), t.note);
    EXPECT_TRUE(ctx.boxes.empty());
}

TEST(HandoffSelection, UnexpectedEndLeavesNothingSelected) {
    Tree t;
    const std::string name = fresh_shared_memory_name();
    SharedMemory block;
    ASSERT_EQ(block.create(name), SharedMemory::Made::made);
    const std::u16string text = u"conmap:Globalx";
    // size() * 2 counts the bytes of the UTF-16 units; no ending zero is copied, and the reader
    // does not reach a complete list.
    std::memcpy(block.data(), text.data(), text.size() * 2);

    WindowState w;
    w.several_entries = 1;
    w.close_after_run = 1;
    w.first_entry = "old";
    // Every field starts non-empty, so the failure can be seen to reset all four.
    w.entry_count = 4;
    ScriptedContext ctx;
    EXPECT_EQ(run_worker(w, ctx, RequestKind::handoff_list, {}, name), 0);
    EXPECT_TRUE(w.file_list.empty());
    EXPECT_EQ(w.first_entry, "");
    EXPECT_EQ(w.entry_count, 0u);
    EXPECT_EQ(w.several_entries, 0u);
    EXPECT_EQ(w.close_after_run, 0u);
    ASSERT_EQ(ctx.boxes.size(), 1u);
    // Unlike selection problems, this error is shown at once through the worker's own context,
    // with the caption "Error".
    EXPECT_EQ(ctx.boxes[0].text, msg::unexpected_end(name));
    EXPECT_EQ(ctx.boxes[0].caption, "Error");

    // Nothing is selected, so nothing stands: the window shows its initial look.
    ScriptedContext boxes;
    EXPECT_FALSE(selection_stands(w, ProgressSelecting(), false, false, boxes));
    EXPECT_TRUE(boxes.boxes.empty());
}

// Files moved away after the shell handed them over: one box, no run.
TEST(HandoffSelection, ItemsGoneSinceTheHandOffAreNamedAndNothingIsSelected) {
    Tree t;
    const std::string moved = path::join(t.src, "moved.txt");
    write_file(moved, "m");
    handoff::Blocks blocks;
    ASSERT_EQ(handoff::write_blocks(std::vector<std::string>{moved}, blocks),
              handoff::WriteResult::written);
    // The file goes after the hand-off is written, so the listed path no longer exists when the
    // worker reads it.
    ASSERT_TRUE(fs::remove_file(moved));
    WindowState w;
    ScriptedContext ctx, boxes;
    ProgressSelecting job;
    run_worker(w, ctx, RequestKind::handoff_list, {}, blocks.first_name(), job);
    EXPECT_FALSE(selection_stands(w, job, false, true, boxes));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The missing file is named only in the box from selection_stands, not by the worker.
    EXPECT_NE(boxes.boxes[0].text.find("File '" + moved + "' cannot be found"), std::string::npos);
}

}  // namespace
}  // namespace vx::window
