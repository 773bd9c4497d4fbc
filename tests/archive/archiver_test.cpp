/*
 * Tests how blocks are handed to an external archiver: the paths and command lines of a job, the
 * choice of archiver and temporary folder, round trips through the real 7-Zip, and one warning or
 * question for each failing step. Faults come from preparing the temporary directory or the setup
 * before the call, or from steering the fake archiver through FakeMode. with_fault ties the two
 * together and returns the job the operation saw, so the expected text can name its files.
 * ScriptedContext records each box shown, and the tests check its count, text, caption, type and
 * owner. Stopping a run, the expansion limit, the part file's permission bits and the cleanup of
 * old work folders are covered too.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "archive/archiver.h"
#include "fake_archiver.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"
#include "scripted_context.h"
#include "temp_dir.h"

namespace vx {
namespace {

using test::bytes_of;
using test::FakeMode;
using test::ScopedVariable;
using test::ScriptedContext;
using test::TempDir;

// A path written with "/" in the platform's own form.
std::string native(std::string p) {
    // Only '/' is replaced, so on a platform whose separator is '/' the path comes back unchanged,
    // and backslashes in the input are kept as they are.
    for (char& c : p) {
        if (c == '/') c = path::kSeparator;
    }
    return p;
}

// The hand-off with the real archiver and a temporary directory of the test's own.
ArchiverSetup real_setup(const TempDir& dir) {
    // Keeps the default program, so the real archiver is used, and moves only the work folder into
    // the test's own directory, which keeps tests apart from each other and from the machine's
    // temp folder.
    ArchiverSetup s = default_archiver_setup();
    s.temp_directory = dir.path();
    return s;
}

// The fake archiver program and the test's directory, in the setup's order: program, then
// temporary directory.
ArchiverSetup fake_setup(const TempDir& dir) { return {test::fake_archiver(), dir.path()}; }

// No limit worth the name on what a block expands to.
constexpr std::size_t kAnySize = SIZE_MAX;

// One central directory record reduced to its name and size, compared as a pair so that EXPECT_EQ
// can match whole lists.
struct ZipEntry {
    std::string name;
    // Read from offset 24 of the record, the uncompressed size in the zip format, so a round trip
    // proves the archive holds the input's full length.
    std::uint32_t size = 0;
    bool operator==(const ZipEntry& o) const { return name == o.name && size == o.size; }
};

// Little-endian read of 1 to 4 bytes starting at 'at': it walks from the highest byte down and
// shifts left each time, so the bytes 0x50 0x4b give 0x4b50.
std::uint32_t le(const Buffer& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// The entries of a zip archive, read from its central directory.
std::vector<ZipEntry> zip_entries(const Buffer& zip) {
    std::vector<ZipEntry> entries;
    // The end record is 22 bytes long, so anything shorter yields an empty list.
    if (zip.size() < 22) return entries;
    // The scan runs backwards from the last place a 22-byte end record could start, because a
    // trailing archive comment can push the record earlier. It stops at offset 0, so the check
    // below decides whether a record was found at all.
    std::size_t end = zip.size() - 22;
    while (end > 0 && le(zip, end, 4) != 0x06054b50) --end;
    if (le(zip, end, 4) != 0x06054b50) return entries;
    // The total entry count is 2 bytes at offset 10 of the end record, and the central directory's
    // start is 4 bytes at offset 16.
    std::size_t count = le(zip, end + 10, 2);
    std::size_t at = le(zip, end + 16, 4);
    // The loop stops early at a record without the central header signature, so a damaged
    // directory gives a shorter list instead of names read from arbitrary bytes.
    for (std::size_t i = 0; i < count && le(zip, at, 4) == 0x02014b50; ++i) {
        // The name length is at offset 28, and the name itself starts right after the fixed
        // 46-byte header.
        std::size_t name_length = le(zip, at + 28, 2);
        auto name = zip.begin() + static_cast<std::ptrdiff_t>(at + 46);
        entries.push_back({std::string(name, name + static_cast<std::ptrdiff_t>(name_length)),
                           le(zip, at + 24, 4)});
        // The next record follows the name, the extra field (its length at offset 30) and the
        // comment (its length at offset 32). For example, "temp.part" with no extra field or
        // comment moves 'at' by 46 + 9 = 55.
        at += 46 + name_length + le(zip, at + 30, 2) + le(zip, at + 32, 2);
    }
    return entries;
}

// Gives the same bytes on every call: alternating 4096-byte stretches, starting with xorshift
// noise at index 0 and followed by the 15-character text.
Buffer pattern(std::size_t size) {
    Buffer b(size);
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < size; ++i) {
        // Stretches of noise and of text, so that the archive is neither stored nor trivial.
        if ((i / 4096) % 2 == 0) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b[i] = static_cast<std::uint8_t>(x);
        } else {
            // The text is indexed by the buffer position, not the stretch, so the stretch starting
            // at 4096 begins at character 4096 % 15 = 1.
            b[i] = static_cast<std::uint8_t>("Vaultrix block "[i % 15]);
        }
    }
    return b;
}

// Nothing of the hand-off is left in the temporary directory.
void expect_clean(const ArchiverJob& job) {
    // The work folder is checked as well, so a run must remove the folder itself and not just
    // empty it.
    EXPECT_FALSE(fs::exists(job.part_file)) << job.part_file;
    EXPECT_FALSE(fs::exists(job.archive_file)) << job.archive_file;
    EXPECT_FALSE(fs::exists(job.folder)) << job.folder;
}

// The job is built from the temp path with and without a trailing separator, and both must give
// the same paths, so archiver_job never doubles the separator. The temp path contains a space,
// which is why every path in the commands is quoted. Splitting the commands again checks that the
// quoting survives the Windows rules, including -o joined to a quoted folder.
TEST(ArchiverJob, CommandLinesCharacterForCharacter) {
    const std::string pid = std::to_string(fs::process_id());
    // The work folder is "Vaultrix-" followed by this process's id, under the temp directory.
    const std::string work = native("/tmp/my work/Vaultrix-" + pid);
    const std::string part = work + native("/temp.part");
    const std::string zip = work + native("/temp.part.zip");
    const std::string program = native("/opt/7-Zip/7z");
    for (const std::string& temp : {native("/tmp/my work"), native("/tmp/my work/")}) {
        ArchiverJob job = archiver_job({program, temp});
        EXPECT_EQ(job.folder, work) << temp;
        EXPECT_EQ(job.part_file, part);
        EXPECT_EQ(job.archive_file, zip);
        EXPECT_EQ(job.archiver, "\"" + program + "\"");
        EXPECT_EQ(job.zip_command, "\"" + program + "\" a -y \"" + zip + "\" \"" + part + "\"");
        // The -o folder has no trailing separator, because a backslash before its closing quote
        // would escape the quote (see SplitCommandLine).
        EXPECT_EQ(job.unzip_command, "\"" + program + "\" e -y -o\"" + work + "\" \"" + zip + "\"");
        // And the archiver gets the arguments meant, the output folder among them.
        using Args = std::vector<std::string>;
        EXPECT_EQ(process::split_command_line(job.zip_command),
                  (Args{program, "a", "-y", zip, part}));
        EXPECT_EQ(process::split_command_line(job.unzip_command),
                  (Args{program, "e", "-y", "-o" + work, zip}));
    }
}

// With TEMP set, the setup takes it as the temp directory. The archiver is /usr/bin/7z on '/'
// platforms, since no 7z lies beside the test program there, and 7z.exe beside the program
// elsewhere.
TEST(ArchiverSetup, TheArchiverBesideTheProgramAndTheTempFolder) {
    TempDir dir;
    {
        ScopedVariable temp("TEMP", dir.path());
        ArchiverSetup s = default_archiver_setup();
        EXPECT_EQ(s.temp_directory, dir.path());
        if (path::kSeparator == '/') {
            EXPECT_EQ(s.program, "/usr/bin/7z") << "no 7z beside the test program";
        } else {
            EXPECT_EQ(s.program, path::join(fs::program_directory(), "7z.exe"));
        }
    }
    // An unset TEMP and an empty TEMP are both treated as absent. The setup then follows
    // fs::temp_directory, which on '/' platforms comes from TMPDIR.
    for (const auto& unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedVariable temp("TEMP", unset);
        ScopedVariable tmpdir("TMPDIR", dir.path());
        ArchiverSetup s = default_archiver_setup();
        EXPECT_EQ(s.temp_directory, fs::temp_directory());
        if (path::kSeparator == '/') {
            EXPECT_EQ(s.temp_directory, dir.path());
        }
    }
}

TEST(ZipAndUnzip, RoundTripThroughTheRealArchiver) {
    // A 5-byte input holding a NUL and CR LF proves no byte is altered, and the 10 MiB (10 << 20)
    // pattern exercises a real compressed stream. Each size gets a fresh directory and context.
    for (std::size_t size : {std::size_t{5}, std::size_t{10} << 20}) {
        TempDir dir;
        ScriptedContext context;
        const ArchiverSetup setup = real_setup(dir);
        const Buffer input = size == 5 ? bytes_of(std::string("a\0b\r\n", 5)) : pattern(size);
        ASSERT_EQ(input.size(), size);

        Buffer zipped;
        // If the call fails, the first box's text is printed to show why.
        ASSERT_TRUE(zip_part(context, "C:\\Docs\\plans.doc", input, zipped, setup))
            << (context.boxes.empty() ? "" : context.boxes[0].text);
        // Exactly one entry, named temp.part, with the input's full length.
        EXPECT_EQ(zip_entries(zipped),
                  (std::vector<ZipEntry>{{"temp.part", static_cast<std::uint32_t>(size)}}));
        // Rebuilding the job from the same setup names the same paths, since they depend only on
        // the setup and the process id.
        expect_clean(archiver_job(setup));

        Buffer block = zipped;
        // unzip_block replaces the block's contents with the plain bytes, which the comparison
        // below relies on. kAnySize sets no real limit on the expansion.
        ASSERT_TRUE(unzip_block(context, "plans.doc", "C:\\Docs\\plans.vx", block, kAnySize, setup))
            << (context.boxes.empty() ? "" : context.boxes[0].text);
        EXPECT_TRUE(block == input) << "size " << size;
        expect_clean(archiver_job(setup));
        // Success shows no box at all, not even a notice.
        EXPECT_TRUE(context.boxes.empty());
    }
}

// Before each operation a stale part file and a non-archive are planted in the work folder. Both
// must be deleted first, or the zip would fail or mix in old content and the unzip would read the
// wrong file. The expected size 11 is the length of "fresh bytes".
TEST(ZipAndUnzip, DeleteStaleTempFilesFirst) {
    TempDir dir;
    ScriptedContext context;
    const ArchiverSetup setup = real_setup(dir);
    const ArchiverJob job = archiver_job(setup);
    // ASSERT inside the lambda returns only from the lambda, so a failure there is recorded but
    // the test goes on.
    auto plant = [&] {
        ASSERT_TRUE(process::make_work_directory(job.folder));
        test::write_file(job.part_file, "stale part");
        // 7-Zip would refuse to add to this, or add to a real archive: either way, wrong.
        test::write_file(job.archive_file, "stale, and no archive");
    };
    const Buffer input = bytes_of("fresh bytes");

    plant();
    Buffer zipped;
    ASSERT_TRUE(zip_part(context, "a.txt", input, zipped, setup));
    EXPECT_EQ(zip_entries(zipped), (std::vector<ZipEntry>{{"temp.part", 11}}));

    plant();
    Buffer block = zipped;
    ASSERT_TRUE(unzip_block(context, "a.txt", "a.vx", block, kAnySize, setup));
    EXPECT_TRUE(block == input);
    expect_clean(job);
    EXPECT_TRUE(context.boxes.empty());
}

// A way to make a step fail: it prepares the temporary directory or the setup, and gives the
// mode of the fake archiver ("" for the real one).
struct Fault {
    // Label shown through SCOPED_TRACE for each row.
    const char* situation;
    // Gets the job built from the unprepared setup, so it can plant things at the job's paths or
    // change the setup. It is null where the fake's mode alone causes the failure.
    std::function<void(const ArchiverJob&, ArchiverSetup&, const TempDir&)> prepare;
    // Its first character chooses the setup in with_fault, so an empty string means the real
    // archiver.
    const char* fake;
};

// Puts a directory where a file is expected, after making its parent work folder, so the path can
// be neither deleted nor overwritten as a file.
void folder_at(const std::string& p) {
    ASSERT_TRUE(process::make_work_directory(path::folder(p)));
    ASSERT_TRUE(fs::create_directory(p));
}

const Fault kOldPartStays{"old part file cannot be deleted",
                          [](auto& job, auto&, auto&) { folder_at(job.part_file); }, ""};
const Fault kOldArchiveStays{"old archive file cannot be deleted",
                             [](auto& job, auto&, auto&) { folder_at(job.archive_file); }, ""};
// The temp directory is a regular file, so no work folder can be made under it.
const Fault kNoWorkFolder{"the temp folder is a file",
                          [](auto&, auto& setup, auto& dir) {
                              setup.temp_directory = dir / "file";
                              test::write_file(setup.temp_directory, "x");
                          },
                          ""};
// Points the real setup at a program that does not exist in the test's directory, so starting it
// fails.
const Fault kNoArchiver{"the archiver is missing",
                        [](auto&, auto& setup, auto& dir) { setup.program = dir / "7z.exe"; }, ""};
// These three need no preparation: the fake's mode makes the run fail with no result file, with a
// result left by a failed run, or with a folder where the result should be.
const Fault kNoResult{"no result file", nullptr, "silent"};
const Fault kBrokenResult{"a failed run leaves a result", nullptr, "broken"};
const Fault kResultUnreadable{"the result is a folder", nullptr, "folder"};

struct Row {
    Fault fault;
    // The expected text, from the job's file names and the quoted archiver.
    std::function<std::string(const ArchiverJob&)> text;
};

// Runs one operation with a fault in place; the job is the one the operation saw.
template <typename Operation>
ArchiverJob with_fault(const Fault& fault, const TempDir& dir, Operation operation) {
    // fake[0] is '\0' for the empty mode, which chooses the real setup.
    ArchiverSetup setup = fault.fake[0] ? fake_setup(dir) : real_setup(dir);
    // prepare gets the job of the setup as it was before its own changes.
    if (fault.prepare) fault.prepare(archiver_job(setup), setup, dir);
    // The variable stays set until with_fault returns, covering the whole operation.
    FakeMode mode(fault.fake);
    operation(setup);
    // The job is rebuilt from the setup as changed, so expected texts name the paths the operation
    // actually used, such as those under the file that took the temp directory's place.
    return archiver_job(setup);
}

// Each fault gives exactly one warning box with the zip head, the Warning caption, type 0x30 (OK
// with the exclamation icon) and the progress dialog as owner. Zipping never offers to try again.
TEST(ZipPart, WarnsOnceForEveryFailingStep) {
    const std::string head = "File 'C:\\Docs\\plans.doc' or its part cannot be zipped!\r\n\r\n";
    const Row rows[] = {
        {kOldPartStays,
         [&](auto& j) { return head + "Old temp file '" + j.part_file + "' cannot be deleted."; }},
        {kOldArchiveStays,
         [&](auto& j) {
             return head + "Old temp file '" + j.archive_file + "' cannot be deleted.";
         }},
        {kNoWorkFolder,
         [&](auto& j) { return head + "Temp file '" + j.part_file + "' cannot be saved."; }},
        {kNoArchiver, [&](auto& j) { return head + "'" + j.archiver + "' runtime error."; }},
        {kNoResult,
         [&](auto& j) { return head + "Temp file '" + j.archive_file + "' cannot be saved."; }},
        {kBrokenResult,
         [&](auto& j) { return head + "Temp file '" + j.archive_file + "' cannot be saved."; }},
        {kResultUnreadable,
         [&](auto& j) { return head + "Temp file '" + j.archive_file + "' cannot be read."; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault.situation);
        TempDir dir;
        ScriptedContext context;
        // ok starts true, so EXPECT_FALSE proves that the call set it.
        bool ok = true;
        ArchiverJob job = with_fault(row.fault, dir, [&](const ArchiverSetup& setup) {
            Buffer output;
            ok = zip_part(context, "C:\\Docs\\plans.doc", bytes_of("plain"), output, setup);
        });
        EXPECT_FALSE(ok);
        ASSERT_EQ(context.boxes.size(), 1u);
        EXPECT_EQ(context.boxes[0].text, row.text(job));
        EXPECT_EQ(context.boxes[0].caption, "Warning");
        EXPECT_EQ(context.boxes[0].type, 0x30u);
        EXPECT_EQ(context.boxes[0].owner, Owner::progress_dialog);
        // The plain bytes never stay behind in a temp file.
        EXPECT_FALSE(fs::exists(job.part_file) && !fs::is_directory(job.part_file));
    }
}

// For most faults unzipping asks "Try again?" with type 0x134 (Yes/No, No as default). The context
// answers No, so each row still shows one box. A result that is a folder gives a plain warning
// with no retry. With no working folder, the archive file is the one that cannot be saved.
TEST(UnzipBlock, AsksOrWarnsOnceForEveryFailingStep) {
    const std::string head =
        "File or block 'Docs\\plans.doc' inside 'C:\\plans.vx' cannot be unzipped!\r\n\r\n";
    const std::string again = "\r\n\r\nTry again?";
    const Row rows[] = {
        {kOldArchiveStays,
         [&](auto& j) {
             return head + "Old temp file '" + j.archive_file + "' cannot be deleted." + again;
         }},
        {kOldPartStays,
         [&](auto& j) {
             return head + "Old temp file '" + j.part_file + "' cannot be deleted." + again;
         }},
        {kNoWorkFolder,
         [&](auto& j) {
             return head + "Temp file '" + j.archive_file + "' cannot be saved." + again;
         }},
        {kNoArchiver,
         [&](auto& j) { return head + "'" + j.archiver + "' runtime error." + again; }},
        {kNoResult,
         [&](auto& j) {
             // With a missing result, the box carries the archiver's output after a DEBUG line.
             // The fake writes two lines here.
             return head + "Temp file '" + j.part_file + "' cannot be saved." + again +
                    "\r\n\r\n\r\n\r\nDEBUG:\r\n"
                    "fake archiver: nothing made\nfake archiver: exit 2\n";
         }},
        {kResultUnreadable,
         [&](auto& j) { return head + "Temp file '" + j.part_file + "' cannot be read."; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault.situation);
        TempDir dir;
        ScriptedContext context;  // answers No
        bool ok = true;
        ArchiverJob job = with_fault(row.fault, dir, [&](const ArchiverSetup& setup) {
            Buffer block = bytes_of("zipped");
            ok = unzip_block(context, "Docs\\plans.doc", "C:\\plans.vx", block, kAnySize, setup);
        });
        EXPECT_FALSE(ok);
        ASSERT_EQ(context.boxes.size(), 1u);
        // A question unless this is the folder-result row: every row with prepare asks, and among
        // the fake modes only "folder" does not.
        const bool question = row.fault.prepare || row.fault.fake != std::string("folder");
        EXPECT_EQ(context.boxes[0].text, row.text(job));
        EXPECT_EQ(context.boxes[0].caption, "Warning");
        EXPECT_EQ(context.boxes[0].type, question ? 0x134u : 0x30u);
        EXPECT_EQ(context.boxes[0].owner, Owner::progress_dialog);
        // The zipped bytes written for the archiver never remain as a file; a directory planted by
        // the fault may stay.
        EXPECT_FALSE(fs::exists(job.archive_file) && !fs::is_directory(job.archive_file));
    }
}

// In echo mode the fake prints each argument in brackets and then a line on stderr, so the text
// after DEBUG shows the unzip arguments the archiver received: e, -y, -o joined to the work
// folder, and the archive path.
TEST(UnzipBlock, ShowsWhatTheArchiverGotAfterDebug) {
    TempDir dir;
    ScriptedContext context;
    const ArchiverSetup setup = fake_setup(dir);
    const ArchiverJob job = archiver_job(setup);
    FakeMode mode("echo");
    Buffer block = bytes_of("zipped");
    EXPECT_FALSE(unzip_block(context, "a", "b.vx", block, kAnySize, setup));
    ASSERT_EQ(context.boxes.size(), 1u);
    const std::string& text = context.boxes[0].text;
    const std::string debug = "\r\n\r\nTry again?\r\n\r\n\r\n\r\nDEBUG:\r\n";
    EXPECT_EQ(text.substr(text.find(debug) + debug.size()),
              "[e]\n[-y]\n[-o" + job.folder + "]\n[" + job.archive_file + "]\nto stderr\n");
}

// Yes repeats the whole unzip from the start, and the same question returns for as long as the
// blocking directory remains.
TEST(UnzipBlock, YesRepeatsTheWholeOperation) {
    TempDir dir;
    const ArchiverSetup setup = real_setup(dir);
    const ArchiverJob job = archiver_job(setup);
    const Buffer input = bytes_of("the plain block");
    Buffer zipped;
    {
        ScriptedContext zipper;
        ASSERT_TRUE(zip_part(zipper, "a", input, zipped, setup));
    }

    // Yes, then No: the same question twice, nothing restored.
    {
        ScriptedContext context;
        context.answers = {Answer::yes, Answer::no};
        // The directory at the part path stays for the second case too, which removes it only
        // during its own run.
        folder_at(job.part_file);
        Buffer block = zipped;
        EXPECT_FALSE(unzip_block(context, "a", "b.vx", block, kAnySize, setup));
        ASSERT_EQ(context.boxes.size(), 2u);
        EXPECT_EQ(context.boxes[0].text, context.boxes[1].text);
        EXPECT_NE(context.boxes[0].text.find(job.part_file + "' cannot be deleted"),
                  std::string::npos);
    }
    // Yes twice, and the trouble goes away before the third attempt: the block is restored.
    {
        ScriptedContext context;
        context.answers = {Answer::yes, Answer::yes};
        // on_box runs as each box is shown. When the second question comes, the directory is
        // removed, so the attempt after that Yes succeeds and only two boxes are seen.
        context.on_box = [&](const Message&) {
            if (context.boxes.size() == 2) fs::remove_directory(job.part_file);
        };
        Buffer block = zipped;
        EXPECT_TRUE(unzip_block(context, "a", "b.vx", block, kAnySize, setup));
        EXPECT_EQ(context.boxes.size(), 2u);
        EXPECT_TRUE(block == input);
        expect_clean(job);
    }
}

TEST(ZipAndUnzip, AStoppedRunEndsTheArchiverAndAsksNothing) {
    // Both operations use the hang mode, which creates the marker file and then waits. A second
    // thread stops the run once the marker appears, or after 6000 × 10 ms = 60 seconds at most.
    // The call must return false with no box and nothing left behind.
    for (bool zipping : {true, false}) {
        SCOPED_TRACE(zipping ? "zip" : "unzip");
        TempDir dir;
        ScriptedContext context;
        const ArchiverSetup setup = fake_setup(dir);
        const std::string marker = dir / "started";
        FakeMode mode("hang");
        ScopedVariable where("VX_FAKE_MARKER", marker);
        // The user cancels once the archiver runs; it would otherwise wait five minutes.
        std::thread user([&] {
            for (int i = 0; i < 6000 && !fs::exists(marker); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Called even if the marker never appears, so the join below always ends.
            context.request_stop();
        });
        Buffer bytes = bytes_of("bytes");
        Buffer out;
        // bytes is the input when zipping and the block when unzipping; out is used only by
        // zip_part.
        bool ok = zipping ? zip_part(context, "a", bytes, out, setup)
                          : unzip_block(context, "a", "b.vx", bytes, kAnySize, setup);
        user.join();
        EXPECT_TRUE(fs::exists(marker)) << "the archiver ran";
        EXPECT_FALSE(ok);
        EXPECT_TRUE(context.boxes.empty());
        expect_clean(archiver_job(setup));
    }
}

// A crafted block that expands to gigabytes must not fill the disk or the memory: nothing past the
// limit is written or read, and the block is simply damaged (no question).
TEST(UnzipBlock, NothingExpandsPastTheLimit) {
    TempDir dir;
    const ArchiverSetup real = real_setup(dir);
    const Buffer input(2 << 20, 0);  // 2 MiB that zip to a few KiB
    Buffer zipped;
    {
        ScriptedContext zipper;
        ASSERT_TRUE(zip_part(zipper, "a", input, zipped, real));
    }
    // zip_expanded_size reads the size the archive declares. Cutting 30 bytes off the end, or
    // passing bytes that are no archive, gives nullopt.
    EXPECT_EQ(zip_expanded_size(zipped), input.size());
    EXPECT_EQ(zip_expanded_size(Buffer(zipped.begin(), zipped.end() - 30)), std::nullopt);
    EXPECT_EQ(zip_expanded_size(bytes_of("no archive at all")), std::nullopt);

    // What the archive says it holds is too much: the archiver is not even started (the fake one
    // would ask a question, having made nothing).
    {
        ScriptedContext context;
        const ArchiverSetup fake = fake_setup(dir);
        FakeMode mode("echo");
        Buffer block = zipped;
        // A limit one byte below the declared size turns the block down before any start. Since
        // the echo fake would show a box, an empty box list proves it never ran.
        EXPECT_FALSE(unzip_block(context, "a", "b.vx", block, input.size() - 1, fake));
        EXPECT_TRUE(context.boxes.empty());
        expect_clean(archiver_job(fake));
    }
    // An archiver whose output keeps growing is ended once it passes the limit.
    {
        ScriptedContext context;
        const ArchiverSetup fake = fake_setup(dir);
        FakeMode mode("grow");
        Buffer block = bytes_of("says nothing of its size");
        // The grow fake's block declares no size, so the 3 MiB (3 << 20) limit has to be enforced
        // on the output while it grows.
        EXPECT_FALSE(unzip_block(context, "a", "b.vx", block, 3 << 20, fake));
        EXPECT_TRUE(context.boxes.empty());
        expect_clean(archiver_job(fake));
    }
    // Exactly the limit is allowed.
    {
        ScriptedContext context;
        Buffer block = zipped;
        // Here the limit equals the declared size, with the real archiver.
        EXPECT_TRUE(unzip_block(context, "a", "b.vx", block, input.size(), real));
        EXPECT_TRUE(block == input);
    }
}

// The plain bytes handed to the archiver are readable by their owner alone, even left behind by a
// process that was killed.
TEST(ZipPart, ThePlainBytesAreTheOwnersAlone) {
    if (path::kSeparator != '/') GTEST_SKIP() << "permission bits are POSIX";
    TempDir dir;
    ScriptedContext context;
    const std::string marker = dir / "mode";
    // The peek mode writes the part file's permission bits to the marker, and 600 means read and
    // write for the owner only. zip_part is expected to fail in this mode; only the marker
    // matters.
    FakeMode mode("peek");
    ScopedVariable where("VX_FAKE_MARKER", marker);
    Buffer out;
    EXPECT_FALSE(zip_part(context, "a", bytes_of("plain"), out, fake_setup(dir)));
    EXPECT_EQ(test::read_file(marker), "600");
}

// Vaultrix-<pid> folders in the temp directory are cleared when their process has ended. The ended
// one disappears entirely, while another ended one loses only temp.part and keeps notes.txt. This
// process's folder, a non-numeric name and, on POSIX, pid 1 are left alone.
TEST(WorkFolders, ThoseLeftByEndedProcessesAreRemoved) {
    TempDir dir;
    const ArchiverSetup setup = real_setup(dir);
    const std::string ended = "999999999";  // more than any process id of this machine
    auto folder = [&](const std::string& pid, const std::vector<std::string>& files) {
        const std::string f = dir / ("Vaultrix-" + pid);
        EXPECT_TRUE(fs::create_directory(f));
        for (const auto& name : files) test::write_file(path::join(f, name), "plain");
        return f;
    };
    const std::string stale = folder(ended, {"temp.part", "temp.part.zip"});
    const std::string mine = folder(std::to_string(fs::process_id()), {"temp.part"});
    const std::string other = folder("999999998", {"temp.part", "notes.txt"});
    const std::string named = folder("x1", {"temp.part"});
    std::string alive;
    if (path::kSeparator == '/') alive = folder("1", {"temp.part"});  // init is always there

    remove_stale_work_folders(setup);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(path::join(mine, "temp.part"))) << "this process's own";
    EXPECT_FALSE(fs::exists(path::join(other, "temp.part")));
    EXPECT_TRUE(fs::exists(path::join(other, "notes.txt"))) << "only its own two files go";
    EXPECT_TRUE(fs::exists(path::join(named, "temp.part")));
    if (!alive.empty()) {
        EXPECT_TRUE(fs::exists(path::join(alive, "temp.part")));
    }
}

}  // namespace
}  // namespace vx
