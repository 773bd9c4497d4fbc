/*
 * Checks the selection window's rules: key_check and key_warning for the eight-digit key,
 * source_warning for a container to decrypt, and default_target for the proposed output path in
 * both modes. The cases build real files in a temporary folder because source_warning and
 * decrypting default_target look at the file system and the container's contents. Warnings are
 * compared with the msg texts, so each mode's wording is checked without fixing the strings here.
 */
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/path.h"
#include "selection/window_rules.h"
#include "temp_dir.h"
#include "texts/messages.h"

namespace vx {
namespace {

using test::TempDir;
using test::write_file;

TEST(KeyCheck, AcceptsExactlyEightDecimalDigits) {
    const struct {
        const char* key;
        bool ok;
    } cases[] = {
        {"12345678", true},
        {"00000000", true},  // leading zeros are digits like any other
        {"1234567", false},
        {"123456789", false},
        {"1234567a", false},
        {"1234 678", false},
        {"-1234567", false},
        {"\xef\xbc\x91"
         "2345678",
         false},  // a full-width digit is no "0"-"9"
        {"", false},
    };
    // The key is quoted in the failure output so empty or space-bearing cases stay recognisable.
    for (const auto& c : cases) EXPECT_EQ(key_check(c.key), c.ok) << "'" << c.key << "'";
}

TEST(KeyCheck, WarnsWithTheModesOwnTexts) {
    for (bool crypting : {true, false}) {
        // Empty input gets its own warning, while wrong length and non-digit characters share the
        // not-eight-digits one.
        EXPECT_EQ(key_warning("", crypting), msg::no_key(crypting));
        EXPECT_EQ(key_warning("1234567", crypting), msg::key_not_8_digit(crypting));
        EXPECT_EQ(key_warning("1234567x", crypting), msg::key_not_8_digit(crypting));
        // nullopt means no warning, so an eight-digit key with a leading zero is accepted.
        EXPECT_EQ(key_warning("01234567", crypting), std::nullopt);
    }
    // The two modes must differ in wording, or the equalities above would not show that the mode
    // is honoured.
    EXPECT_NE(msg::no_key(true), msg::no_key(false));
    EXPECT_NE(msg::key_not_8_digit(true), msg::key_not_8_digit(false));
}

TEST(SourceWarning, MissingContainersAndFoldersCannotBeDecrypted) {
    TempDir dir;
    write_file(dir / "a.vx", "0         8");
    ASSERT_TRUE(fs::create_directory(dir / "folder.vx"));

    EXPECT_EQ(source_warning(dir / "a.vx"), std::nullopt);
    EXPECT_EQ(source_warning(dir / "none.vx"), msg::source_not_exists(dir / "none.vx"));
    // A folder named like a container exists but has no file size, so it gets the size warning
    // rather than the missing-source one.
    EXPECT_EQ(source_warning(dir / "folder.vx"), msg::source_size_unknown(dir / "folder.vx"));
}

TEST(DefaultTarget, CryptingProposesAContainerBesideTheSelection) {
    TempDir dir;
    write_file(dir / "report.doc", "r");
    write_file(dir / "README", "r");
    write_file(dir / "archive.tar.gz", "a");
    ASSERT_TRUE(fs::create_directory(dir / "Work.2024"));
    const std::string sep(1, path::kSeparator);

    const struct {
        std::string path;
        std::size_t count;
        std::string target;
    } cases[] = {
        {dir / "report.doc", 1, dir / "report.vx"},
        {dir / "README", 1, dir / "README.vx"},
        {dir / "archive.tar.gz", 1, dir / "archive.tar.vx"},
        // A folder keeps its whole name, dots included, with or without its separator.
        {dir / "Work.2024", 1, dir / "Work.2024.vx"},
        {dir / "Work.2024" + sep, 1, dir / "Work.2024.vx"},
        {dir / "report.doc", 3, dir / "CryptedFiles.vx"},
        {dir / "Work.2024" + sep, 2, dir / "CryptedFiles.vx"},
        {dir / "report.doc", 0, ""},
    };
    // Only the last extension is replaced, so archive.tar.gz becomes archive.tar.vx, and a name
    // without a dot just gains .vx. Any count above one gives CryptedFiles.vx beside the path, and
    // a count of zero gives an empty target.
    for (const auto& c : cases) {
        EXPECT_EQ(default_target(c.path, c.count, true), c.target) << c.path << " x" << c.count;
    }
}

TEST(DefaultTarget, DecryptingProposesTheFolderOrASubfolderForSeveralItems) {
    TempDir dir;
    write_file(dir / "one.vx", "0         8rest");
    write_file(dir / "Several.vx", "1         8rest");
    write_file(dir / "empty.vx", "");
    const std::string folder = path::add_trailing_separator(dir.path());

    // Decrypting proposes the container's folder with a trailing separator. Several.vx differs
    // from one.vx only in its first content character and proposes a subfolder named after the
    // container.
    EXPECT_EQ(default_target(dir / "one.vx", 1, false), folder);
    EXPECT_EQ(default_target(dir / "Several.vx", 1, false), folder + "Several" + path::kSeparator);
    // A container that cannot be read counts as not marked.
    EXPECT_EQ(default_target(dir / "empty.vx", 1, false), folder);
    // A missing container is treated like an unreadable one and proposes the plain folder.
    EXPECT_EQ(default_target(dir / "missing.vx", 1, false), folder);
    // Decrypting proposes a target only for exactly one container; two or zero items yield an
    // empty string.
    EXPECT_EQ(default_target(dir / "one.vx", 2, false), "");
    EXPECT_EQ(default_target(dir / "one.vx", 0, false), "");
}

}  // namespace
}  // namespace vx
