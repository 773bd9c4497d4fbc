/*
 * Exercises the platform file-system layer: the fs functions for attributes, folders, listing,
 * renames and process state; the File handle with offsets past 4 GiB, creation modes and privacy;
 * and the fault seam. Each test works in its own TempDir, and the list helper turns a folder into
 * a set of entry names. Fault tests install a fault::Scope whose Plan either makes a chosen
 * operation fail or caps how many bytes writes may store. While the scope lives, its counters
 * report what it saw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>

#include "platform/fault.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "temp_dir.h"

namespace vx {
namespace {

using test::TempDir;
using test::write_file;

// Drains a DirectoryReader into a set of names, and also checks that the loop stopped at end
// rather than on an error.
std::set<std::string> list(const std::string& folder) {
    std::set<std::string> names;
    fs::DirectoryReader reader;
    EXPECT_TRUE(reader.open(folder)) << folder;
    fs::DirEntry e;
    fs::DirectoryReader::Next n;
    while ((n = reader.next(e)) == fs::DirectoryReader::Next::entry) names.insert(e.name);
    EXPECT_EQ(n, fs::DirectoryReader::Next::end);
    return names;
}

TEST(Fs, AttributesOfFilesFoldersAndNothing) {
    TempDir dir;
    write_file(dir / "a.txt", "abc");
    ASSERT_TRUE(fs::create_directory(dir / "sub"));

    EXPECT_TRUE(fs::exists(dir / "a.txt"));
    EXPECT_FALSE(fs::is_directory(dir / "a.txt"));
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
    // attributes returns an optional bit mask; the folder bit is tested by masking.
    EXPECT_TRUE(*fs::attributes(dir / "sub") & fs::kDirectory);
    EXPECT_FALSE(fs::attributes(dir / "missing").has_value());
    // An empty path never counts as existing.
    EXPECT_FALSE(fs::exists(""));
}

TEST(Fs, CreatesAndRemovesOneLevel) {
    TempDir dir;
    // create_directory makes one level only and does not create missing parents.
    EXPECT_FALSE(fs::create_directory(dir / path::join("x", "y"))) << "parent missing";
    EXPECT_TRUE(fs::create_directory(dir / "x"));
    EXPECT_FALSE(fs::create_directory(dir / "x")) << "already there";
    write_file(dir / path::join("x", "f"), "1");
    EXPECT_FALSE(fs::remove_directory(dir / "x")) << "not empty";
    // remove_file must refuse a folder even though the path exists.
    EXPECT_FALSE(fs::remove_file(dir / "x")) << "a folder is no file";
    EXPECT_TRUE(fs::remove_file(dir / path::join("x", "f")));
    // A second removal fails because the file is already gone.
    EXPECT_FALSE(fs::remove_file(dir / path::join("x", "f")));
    EXPECT_TRUE(fs::remove_directory(dir / "x"));
    EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST(Fs, ListsEveryEntryAndTellsErrorsFromTheEnd) {
    TempDir dir;
    write_file(dir / "visible.txt", "");
    write_file(dir / ".hidden", "");
    ASSERT_TRUE(fs::create_directory(dir / "folder"));
    // The reader may report the . and .. entries, so they are dropped before comparing.
    auto names = list(dir.path());
    names.erase(".");
    names.erase("..");
    EXPECT_EQ(names, (std::set<std::string>{".hidden", "folder", "visible.txt"}));

    fs::DirectoryReader reader;
    fs::DirEntry e;
    // A never-opened reader reports error, which is distinct from end.
    EXPECT_EQ(reader.next(e), fs::DirectoryReader::Next::error) << "not opened";
    EXPECT_FALSE(reader.open(dir / "missing"));
    // A failed open leaves the reader in the same error state.
    EXPECT_EQ(reader.next(e), fs::DirectoryReader::Next::error);

    ASSERT_TRUE(reader.open(dir.path()));
    bool saw_folder = false;
    while (reader.next(e) == fs::DirectoryReader::Next::entry) {
        if (e.name == "folder") saw_folder = e.is_directory();
        if (e.name == "visible.txt") {
            EXPECT_FALSE(e.is_directory());
        }
    }
    EXPECT_TRUE(saw_folder);
}

TEST(Fs, NonAsciiNames) {
    TempDir dir;
    const std::string name =
        "Gr\xc3\xbc\xc3\x9f"
        "e-\xe6\x97\xa5\xe6\x9c\xac-\xd0\xb4.txt";  // Grüße-日本-д
    write_file(dir / name, "umlaut");
    EXPECT_TRUE(fs::exists(dir / name));
    EXPECT_EQ(test::read_file(dir / name), "umlaut");
    EXPECT_TRUE(list(dir.path()).count(name));
    EXPECT_TRUE(fs::remove_file(dir / name));
}

TEST(Fs, PathsLongerThan260Characters) {
    TempDir dir;
    std::string p = dir.path();
    // Five levels of 60 characters, each with a separator, add 305 characters, so the final check
    // holds whatever the temp root is.
    for (int i = 0; i < 5; ++i) {
        p = path::join(p, std::string(60, static_cast<char>('a' + i)));
        ASSERT_TRUE(fs::create_directory(p)) << p.size();
    }
    ASSERT_GT(p.size(), 300u);
    std::string file = path::join(p, "deep.txt");
    write_file(file, "deep");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(test::read_file(file), "deep");
    EXPECT_TRUE(list(p).count("deep.txt"));
}

TEST(Fs, ProcessPlaces) {
    // Relies on PATH being set in the environment the tests run in.
    EXPECT_TRUE(fs::environment_variable("PATH").has_value());
    EXPECT_FALSE(fs::environment_variable("VX_CERTAINLY_NOT_SET_4711").has_value());

    std::string program = fs::program_directory();
    EXPECT_TRUE(fs::is_directory(program)) << program;
    // program_directory is returned without a trailing separator.
    EXPECT_FALSE(path::ends_with_separator(program));
    EXPECT_TRUE(fs::is_directory(fs::temp_directory()));

    TempDir dir;
    std::string before = fs::working_directory();
    // The relative name here.txt must resolve inside dir while it is the working directory; the
    // old one is restored so later relative paths resolve as before.
    ASSERT_TRUE(fs::set_working_directory(dir.path()));
    write_file("here.txt", "x");
    EXPECT_TRUE(fs::exists(dir / "here.txt"));
    ASSERT_TRUE(fs::set_working_directory(before));
    EXPECT_EQ(fs::working_directory(), before);
    EXPECT_FALSE(fs::set_working_directory(dir / "missing"));
}

TEST(File, SeeksBeyondFourGiB) {
    TempDir dir;
    // 5 GiB + 3 = 5368709123, so the size checked next is 5368709127.
    const std::uint64_t far = (5ull << 30) + 3;
    File f;
    ASSERT_TRUE(
        f.open(dir / "sparse", File::Access::write_exclusive, File::Disposition::create_always));
    ASSERT_TRUE(f.seek(static_cast<std::int64_t>(far), File::Origin::begin));
    ASSERT_TRUE(f.write("tail", 4));
    EXPECT_EQ(f.size(), far + 4);
    f.close();

    ASSERT_TRUE(
        f.open(dir / "sparse", File::Access::read_shared, File::Disposition::open_existing));
    ASSERT_TRUE(f.seek(-4, File::Origin::end));
    char buf[8] = {};
    std::size_t got = 0;
    // The 8-byte request returns only the 4 bytes left, with got reporting the short count.
    ASSERT_TRUE(f.read(buf, sizeof buf, got));
    EXPECT_EQ(std::string(buf, got), "tail");
    // A positional read past 4 GiB, as the container reader does it.
    ASSERT_TRUE(f.read_at(far + 1, buf, sizeof buf, got));
    EXPECT_EQ(std::string(buf, got), "ail");
}

TEST(File, RefusesFoldersAndMissingFiles) {
    TempDir dir;
    File f;
    // Opening a folder as a file must fail.
    EXPECT_FALSE(f.open(dir.path(), File::Access::read_shared, File::Disposition::open_existing));
    EXPECT_FALSE(
        f.open(dir / "missing", File::Access::read_shared, File::Disposition::open_existing));
    EXPECT_FALSE(f.is_open());
    // After the failed opens the handle has no size.
    EXPECT_FALSE(f.size().has_value());
}

TEST(File, ANewFileNeverTakesAnExistingOneAndPrivateOnesAreTheOwnersAlone) {
    TempDir dir;
    write_file(dir / "taken", "keep");
    File f;
    EXPECT_FALSE(
        f.open(dir / "taken", File::Access::write_exclusive, File::Disposition::create_new));
    EXPECT_EQ(test::read_file(dir / "taken"), "keep");
    ASSERT_TRUE(f.open(dir / "fresh", File::Access::write_exclusive, File::Disposition::create_new,
                       File::Privacy::owner_only));
    EXPECT_TRUE(f.sync());
    // The open handle's identity matches the path's identity and differs from another file's.
    EXPECT_EQ(f.identity(), fs::identity(dir / "fresh"));
    EXPECT_NE(f.identity(), fs::identity(dir / "taken"));
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(::stat((dir / "fresh").c_str(), &st), 0);
    // Only the permission bits are compared: owner read and write, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

TEST(Fs, ARenameThatMustNotReplaceNeverDoesAlsoWithoutHardLinks) {
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "hard links" : "no hard links (FAT)");
        TempDir dir;
        // The plan sets no failing operation and an unlimited capacity; the last field, set when
        // links is false, makes the seam behave as a file system without hard links.
        fault::Scope fs_kind(fault::Plan{std::nullopt, 0, UINT64_MAX, !links});
        write_file(dir / "new", "new");
        write_file(dir / "taken", "theirs");
        // With replace false an existing target must survive untouched.
        EXPECT_FALSE(fs::rename(dir / "new", dir / "taken", false));
        EXPECT_EQ(test::read_file(dir / "taken"), "theirs");
        EXPECT_TRUE(fs::rename(dir / "new", dir / "free", false));
        EXPECT_EQ(test::read_file(dir / "free"), "new");
        EXPECT_FALSE(fs::exists(dir / "new"));
        // With replace true the existing target is overwritten.
        EXPECT_TRUE(fs::rename(dir / "free", dir / "taken", true));
        EXPECT_EQ(test::read_file(dir / "taken"), "new");
    }
}

// The seam the tests inject faults through: the nth operation of a kind fails once, and a full
// disk lets a write write what fits.
TEST(Fault, FailsTheNthOperationAndFillsTheDisk) {
    TempDir dir;
    {
        // Open number 2 fails once; the count still includes the failed open, so three opens give
        // 3.
        fault::Scope second_open(fault::Plan{fault::Op::open, 2});
        File f;
        EXPECT_TRUE(
            f.open(dir / "a", File::Access::write_exclusive, File::Disposition::create_always));
        EXPECT_FALSE(
            f.open(dir / "b", File::Access::write_exclusive, File::Disposition::create_always));
        EXPECT_TRUE(second_open.struck());
        EXPECT_TRUE(
            f.open(dir / "c", File::Access::write_exclusive, File::Disposition::create_always));
        EXPECT_EQ(second_open.count(fault::Op::open), 3u);
    }
    {
        // The capacity is 5 bytes: abc stores 3, defgh stores only de and fails, and i finds no
        // room.
        fault::Scope full(fault::Plan{std::nullopt, 0, 5});
        File f;
        ASSERT_TRUE(
            f.open(dir / "a", File::Access::write_exclusive, File::Disposition::create_always));
        EXPECT_TRUE(f.write("abc", 3));
        EXPECT_FALSE(f.write("defgh", 5));
        EXPECT_FALSE(f.write("i", 1));
        EXPECT_EQ(full.written(), 5u);
    }
    // The partial bytes stay on disk after the scope ends.
    EXPECT_EQ(test::read_file(dir / "a"), "abcde");
}

TEST(Fs, TellsALiveProcessFromAnEndedOne) {
    EXPECT_TRUE(fs::process_alive(fs::process_id()));
    // Relies on this large id not being a live process; id 0 must also not count as alive.
    EXPECT_FALSE(fs::process_alive(999999999));
    EXPECT_FALSE(fs::process_alive(0));
}

}  // namespace
}  // namespace vx
