#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/mail.h"
#include "platform/path.h"
#include "platform/trash.h"
#include "temp_dir.h"

namespace vx {
namespace {

// The tests run with XDG_DATA_HOME in the build folder, so nothing lands in the user's own trash.
TEST(Trash, MovesFilesAndFoldersAway) {
    test::TempDir dir;
    test::write_file(dir / "a.txt", "a");
    ASSERT_TRUE(fs::create_directory(dir / "f"));
    test::write_file(dir / path::join("f", "b.txt"), "b");

    EXPECT_EQ(fs::move_to_trash(dir / "a.txt"), fs::Trashed::moved);
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_EQ(fs::move_to_trash(dir / "f"), fs::Trashed::moved);
    EXPECT_FALSE(fs::exists(dir / "f"));
    EXPECT_EQ(fs::move_to_trash(dir / "missing"), fs::Trashed::failed);
    // A folder as a selection names it: with its separator at the end.
    ASSERT_TRUE(fs::create_directory(dir / "g"));
    test::write_file(dir / path::join("g", "c.txt"), "c");
    EXPECT_EQ(fs::move_to_trash(path::add_trailing_separator(dir / "g")), fs::Trashed::moved);
    EXPECT_FALSE(fs::exists(dir / "g"));
}

// A file system without a trash (tmpfs here) says so, and the file stays.
TEST(Trash, SaysWhenThereIsNone) {
    if (path::kSeparator != '/' || !fs::is_directory("/dev/shm")) {
        GTEST_SKIP() << "needs a tmpfs at /dev/shm";
    }
    const std::string file = "/dev/shm/vx-trash-" + std::to_string(fs::process_id());
    test::write_file(file, "stays");
    EXPECT_EQ(fs::move_to_trash(file), fs::Trashed::no_trash);
    EXPECT_EQ(test::read_file(file), "stays");
    fs::remove_file(file);
}

TEST(Mail, TheSystemMailInterfaceIsThere) {
    if (path::kSeparator != '\\') GTEST_SKIP() << "the POSIX mail tool would open a window";
    test::TempDir dir;
    test::write_file(dir / "c.vx", "container");
    mail::Result r = mail::send(dir / "c.vx", "c.vx", 0);
    EXPECT_TRUE(r == mail::Result::sent || r == mail::Result::failed) << static_cast<int>(r);
}

}  // namespace
}  // namespace vx
