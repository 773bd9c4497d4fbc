/*
 * Tests three steps of running a command from the main window's fields: check_command turns the
 * caption, source, key, target and selection into a Verdict that names the next step, a warning
 * and the command; crypting_job and decrypting_job turn a command into the job a run receives;
 * after_crypting and after_decrypting turn a RunEnd into what happens once the run has ended. The
 * checks look at real files, so each test builds its sources in a temporary directory.
 */
#include "window/command.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/path.h"
#include "selection/window_rules.h"
#include "temp_dir.h"
#include "texts/messages.h"

namespace vx::window {
namespace {

using test::TempDir;
using test::write_file;
using Then = Verdict::Then;

// The table holds one case for each check, with fields that pass every earlier check, so each row
// shows which warning wins when more than one would apply.
TEST(CommandChecks, WarningsComeInTheirOrder) {
    TempDir dir;
    write_file(dir / "a.vx", "0         8");
    write_file(dir / "a.txt", "text");
    // A folder with a container's name exists but has no file size, which is what the "container
    // size unknown" row needs.
    ASSERT_TRUE(fs::create_directory(dir / "folder.vx"));
    const std::string vx = dir / "a.vx", txt = dir / "a.txt", out = dir / "out.vx";
    const std::string missing = dir / "none.vx", folder = dir / "folder.vx";

    struct Case {
        const char* name;
        CommandFields fields;
        Then then;
        std::string warning;
    };
    // The fields are given as caption, source, key and target; the selection list is left out.
    const Case cases[] = {
        // An unknown caption comes before everything, even before an empty selection.
        {"unknown caption", {"Crypt & Email", "", "", ""}, Then::stop, msg::unknown_command()},
        {"nothing selected", {"Decrypt", "", "1", ""}, Then::select_files, ""},
        {"container missing",
         {"Decrypt", missing, "", ""},
         Then::stop,
         msg::source_not_exists(missing)},
        {"container size unknown",
         {"Decrypt && Delete", folder, "", ""},
         Then::stop,
         msg::source_size_unknown(folder)},
        // Crypting does not look at the source here: the run reports what is missing.
        {"crypting a missing source",
         {"Crypt", missing, "", out},
         Then::focus_key,
         msg::no_key(true)},
        {"decrypting, no key", {"Decrypt", vx, "", ""}, Then::focus_key, msg::no_key(false)},
        {"seven digits",
         {"Crypt", txt, "1234567", ""},
         Then::focus_key,
         msg::key_not_8_digit(true)},
        {"a letter", {"Decrypt", vx, "1234a678", ""}, Then::focus_key, msg::key_not_8_digit(false)},
        {"crypting, no target",
         {"Crypt && Delete", txt, "00012345", ""},
         Then::choose_target,
         msg::no_target(true)},
        {"decrypting, no target",
         {"Decrypt", vx, "00012345", ""},
         Then::choose_target,
         msg::no_target(false)},
        {"leading zeros run", {"Crypt && Email", txt, "00000001", out}, Then::run, ""},
        {"decrypting runs", {"Decrypt && Delete", vx, "87654321", dir.path()}, Then::run, ""},
    };
    for (const auto& c : cases) {
        Verdict v = check_command(c.fields);
        EXPECT_EQ(v.then, c.then) << c.name;
        EXPECT_EQ(v.warning, c.warning) << c.name;
        // The command is compared only when the verdict does not stop, because a stop row may
        // carry a caption that has no command.
        if (c.then != Then::stop) {
            EXPECT_EQ(v.command, command_of(c.fields.caption)) << c.name;
        }
    }
    // Pinning this text keeps the first row from passing only because both sides are empty.
    EXPECT_EQ(msg::unknown_command(),
              "Unknown command!\r\n\r\nPlease, try to restart or reinstall application.");
}

// The container is never written over a selected file, nor into a selected folder that goes
// afterwards: the warning names why, and the target chooser opens.
TEST(CommandChecks, ATargetAmongTheSourcesIsRefused) {
    TempDir dir;
    ASSERT_TRUE(fs::create_directory(dir / "Docs"));
    write_file(dir / "a.txt", "a");
    // The folder is listed with a trailing separator, and the warnings below name docs[0] in that
    // same form.
    const FileList docs = {path::add_trailing_separator(dir / "Docs")};
    const FileList file = {dir / "a.txt"};
    // The target lies inside the selected folder, which the delete and email commands remove or
    // send afterwards.
    const std::string inside = dir / path::join("Docs", "Docs.vx");
    struct Case {
        const char* caption;
        const FileList* selection;
        std::string target;
        Then then;
        std::string warning;
    } cases[] = {
        {"Crypt && Delete", &docs, inside, Then::choose_target,
         msg::target_inside_source(inside, docs[0])},
        {"Crypt && Email", &docs, inside, Then::choose_target,
         msg::target_inside_source(inside, docs[0])},
        {"Crypt", &docs, inside, Then::run, ""},  // the folder stays: so may the container
        {"Crypt", &file, dir / "a.txt", Then::choose_target, msg::target_is_source(dir / "a.txt")},
    };
    for (const auto& c : cases) {
        // The source is the first selected entry and the key is a valid eight digits, so only the
        // target rule can decide the verdict.
        CommandFields f{c.caption, c.selection->front(), "12345678", c.target, c.selection};
        Verdict v = check_command(f);
        EXPECT_EQ(v.then, c.then) << c.caption;
        EXPECT_EQ(v.warning, c.warning) << c.caption;
    }
}

TEST(CommandJobs, TheCaptionDecidesDeletingAndMailing) {
    RunOwner owner;
    struct Case {
        Command command;
        std::uint32_t delete_sources, email;
    };
    // Each crypting command sets the delete and email flags as 0 or 1, never both; plain Crypt
    // sets neither.
    for (const Case& c : {Case{Command::crypt, 0, 0}, Case{Command::crypt_email, 0, 1},
                          Case{Command::crypt_delete, 1, 0}}) {
        ProgressCrypting job = crypting_job(owner, c.command, "12345678", true, "t.vx");
        EXPECT_EQ(job.owner, &owner);
        EXPECT_EQ(job.key, "12345678");
        EXPECT_EQ(job.zipping, 1u);
        EXPECT_EQ(job.target, "t.vx");
        EXPECT_EQ(job.delete_sources, c.delete_sources) << caption(c.command);
        EXPECT_EQ(job.email, c.email) << caption(c.command);
    }
    // The zipping flag follows the bool argument: true gives 1 and false gives 0.
    EXPECT_EQ(crypting_job(owner, Command::crypt, "k", false, "t").zipping, 0u);
    ProgressDecrypting d = decrypting_job(owner, Command::decrypt_delete, "c.vx", "out", "k");
    EXPECT_EQ(d.container, "c.vx");
    EXPECT_EQ(d.target, "out");
    EXPECT_EQ(d.delete_container, 1u);
    EXPECT_EQ(decrypting_job(owner, Command::decrypt, "c", "o", "k").delete_container, 0u);
}

// Only what the run left under its temporary name is removed: never the target, which is the
// user's own file or a whole container.
TEST(AfterCrypting, OnlyWhatTheRunLeftIsRemoved) {
    // RunEnd is brace-initialised in the order failed, declined, cancelled, close_after_run.
    struct Case {
        const char* name;
        RunEnd end;
        bool close, notice, remove_temporary;
    };
    // failed, declined, cancelled, close_after_run
    const Case cases[] = {
        {"done", {false, false, false, false}, false, true, false},
        {"done from the shell", {false, false, false, true}, true, false, false},
        {"failed", {true, false, false, false}, false, false, true},
        {"cancelled", {false, false, true, false}, false, false, true},
        {"cancelled from the shell", {false, false, true, true}, false, false, true},
        {"failed from the shell", {true, false, false, true}, false, false, true},
        {"declined: nothing at all", {true, true, false, false}, false, false, false},
        {"declined while cancelling", {true, true, true, true}, false, false, false},
    };
    // For example, "failed" {true, false, false, false} keeps the window open, shows no notice and
    // removes the temporary file, while "declined" {true, true, false, false} removes nothing,
    // because a declined run wrote nothing.
    for (const auto& c : cases) {
        Aftermath a = after_crypting(c.end, "C:\\t.vx");
        EXPECT_EQ(a.close_window, c.close) << c.name;
        EXPECT_EQ(a.notice, c.notice ? msg::crypted_to("C:\\t.vx") : "") << c.name;
        EXPECT_EQ(a.remove_temporary, c.remove_temporary) << c.name;
    }
    // The exact wording is pinned, so the notice comparisons above check real text and not two
    // empty strings.
    EXPECT_EQ(msg::crypted_to("x"), "Succesfully crypted to 'x'.");
}

TEST(AfterDecrypting, NoCompletionNoticeAfterAFailureOrACancel) {
    const std::string done = msg::decrypted_to("C:\\out\\");
    EXPECT_EQ(done, "Decryption process completed to 'C:\\out\\'.");
    // A default RunEnd is a plain success: the notice is shown and the window stays open.
    EXPECT_EQ(after_decrypting({}, "C:\\out\\").notice, done);
    EXPECT_FALSE(after_decrypting({}, "C:\\out\\").close_window);

    RunEnd shell;
    shell.close_after_run = true;
    // When the run was started from the shell, success closes the window and shows no notice.
    EXPECT_TRUE(after_decrypting(shell, "x").close_window);
    EXPECT_EQ(after_decrypting(shell, "x").notice, "");

    // A run from the shell that failed or was cancelled keeps the window open, shows no notice and
    // removes no temporary file.
    for (RunEnd e : {RunEnd{true, false, false, true}, RunEnd{false, false, true, true}}) {
        Aftermath a = after_decrypting(e, "x");
        EXPECT_FALSE(a.close_window);
        EXPECT_EQ(a.notice, "");
        EXPECT_FALSE(a.remove_temporary);
    }

    // A run that failed among its entries says what it restored and what not; a cancelled one
    // says nothing.
    DecryptReport report;
    // The report says its entries were walked: three restored and one named as not restored.
    report.entries_walked = true;
    report.restored = 3;
    report.not_restored = {"d\\a.txt"};
    const std::string summary =
        msg::decrypted_partly(CDirectory("C:\\out").path(), 3, {"d\\a.txt"}, 0);
    EXPECT_EQ(after_decrypting(RunEnd{true, false, false, false}, "C:\\out", report).notice,
              summary);
    // Setting cancelled as well as failed suppresses the partial summary entirely.
    EXPECT_EQ(after_decrypting(RunEnd{true, false, true, false}, "C:\\out", report).notice, "");
}

}  // namespace
}  // namespace vx::window
