/*
 * Checks the dynamic-library wrapper against a fixture library built beside the tests. It loads by
 * platform file name from the program directory and resolves symbols through both function and
 * symbol. It also checks what release and find_loaded do to the library's lifetime. find_loaded
 * only attaches to a library that another Library already loaded, so the assertions depend on the
 * order of loads and releases.
 */
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/library.h"
#include "temp_dir.h"

namespace vx {
namespace {

using Answer = int (*)();

TEST(Library, LoadsFromTheProgramDirectoryAndResolvesSymbols) {
    Library lib;
    ASSERT_TRUE(lib.load_from_program_directory(Library::file_name("vxfixture")));
    auto fn = lib.function<Answer>("vx_fixture_answer");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    EXPECT_NE(lib.symbol("vx_fixture_answer"), nullptr);
    // An unknown name yields null from both lookups without affecting the loaded library.
    EXPECT_EQ(lib.function<Answer>("vx_no_such_symbol"), nullptr);
    EXPECT_EQ(lib.symbol("vx_no_such_symbol"), nullptr);
    lib.release();
    EXPECT_FALSE(lib.loaded());
    // After release, lookups on the same object yield null instead of reaching into the unloaded
    // library.
    EXPECT_EQ(lib.function<Answer>("vx_fixture_answer"), nullptr);
    EXPECT_EQ(lib.symbol("vx_fixture_answer"), nullptr);
}

TEST(Library, FindsOnlyWhatIsLoadedAlreadyAndTakesNoReference) {
    const std::string name = Library::file_name("vxfixture");
    Library found;
    EXPECT_FALSE(found.find_loaded(name));  // finding never loads
    Library lib;
    ASSERT_TRUE(lib.load_from_program_directory(name));
    ASSERT_TRUE(found.find_loaded(name));
    auto fn = found.function<Answer>("vx_fixture_answer");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    found.release();
    EXPECT_FALSE(found.loaded());
    Library again;
    // Releasing the found object must not unload the library that lib still holds, so a fresh find
    // still succeeds here.
    EXPECT_TRUE(again.find_loaded(name)) << "releasing what was found let the library go";
    lib.release();
    // Once lib, the only owner that loaded it, releases, the library is gone, which shows
    // find_loaded took no reference of its own.
    EXPECT_FALSE(again.find_loaded(name)) << "finding kept the library loaded";
}

TEST(Library, NeverLooksAnywhereButTheFolderNamed) {
    test::TempDir dir;
    Library lib;
    EXPECT_FALSE(lib.load(dir.path(), Library::file_name("vxfixture")));
    // Not from the working directory either.
    std::string before = fs::working_directory();
    // The fixture sits in the program directory, so making that the working directory checks that
    // load does not fall back to a current-directory search.
    ASSERT_TRUE(fs::set_working_directory(fs::program_directory()));
    EXPECT_FALSE(lib.load(dir.path(), Library::file_name("vxfixture")));
    fs::set_working_directory(before);
    EXPECT_FALSE(lib.load_from_program_directory(Library::file_name("vxmissing")));
}

TEST(Library, PlatformFileNames) {
    std::string n = Library::file_name("valid");
    EXPECT_TRUE(n == "valid.dll" || n == "libvalid.so") << n;
}

}  // namespace
}  // namespace vx
