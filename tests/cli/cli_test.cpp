// vx through the real program: started as a child on temporary folders, with no terminal behind
// it, its exit status, what it says and what it leaves on disk checked. Under Wine the test
// program is itself a Windows program and starts vx.exe directly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "crypt/container.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"
#include "run_support.h"
#include "scoped_variable.h"
#include "selection/window_rules.h"
#include "texts/messages.h"

namespace vx {
namespace {

using test::read_file;
using test::TempDir;
using test::Tree;
using test::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

using Args = std::vector<std::string>;

// An eight-digit key used as the wrong key: containers crypted with test::kKey are expected not to
// open with it.
constexpr const char* kOtherKey = "87654321";

// Decided at run time from the path separator, not by a compile-time macro.
bool on_windows() { return path::kSeparator == '\\'; }

// A relative path written with "/" in the platform's form.
std::string native(std::string rel) {
    // Each '/' becomes the platform's separator. "x/a" stays "x/a" where the separator is '/', and
    // becomes "x\a" where it is '\'.
    for (char& c : rel) {
        if (c == '/') c = path::kSeparator;
    }
    return rel;
}

// A path under the temporary folder, written with '/' whatever the platform.
std::string at(const TempDir& dir, const std::string& rel) { return dir / native(rel); }

struct Outcome {
    // Stays -1 unless vx has exited with a status.
    int code = -1;
    std::string output;  // standard output and standard error together
};

std::string vx_program() { return process::companion_program("vx"); }

// Runs vx with VX_KEY set to 'key' (or unset).
Outcome vx(const Args& args, const std::optional<std::string>& key = std::string(test::kKey)) {
    // VX_KEY holds key for this call only, or is unset when key is nullopt; the child started
    // below inherits it.
    test::ScopedVariable k("VX_KEY", key);
    Args line{vx_program()};
    line.insert(line.end(), args.begin(), args.end());
    // vx is started with no terminal, so its questions get no typed answer. A run that ends other
    // than by exiting fails the test, but what it printed is still returned.
    process::Result r = process::run_hidden(process::join_command_line(line));
    EXPECT_EQ(r.end, process::End::exited) << r.output;
    return {r.exit_code, r.output};
}

// How vx shows a message: its caption, then the text with its CR LF as line breaks.
std::string shown(const std::string& caption, const std::string& text) {
    // Only CR LF pairs become '\n'; a lone CR or LF is kept as it is. For ("Warning", "a\r\nb")
    // the result is "Warning: a\nb".
    std::string s = caption + ": ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            s += '\n';
            ++i;
        } else {
            s += text[i];
        }
    }
    return s;
}

// The lines of a text cut into words at spaces.
using Words = std::vector<std::string>;
std::vector<Words> words_of(const std::string& text) {
    // Starts with one empty line. Spaces, CR and LF end a word, and each LF opens a new line. The
    // appended "\n" flushes the last word, so "a b\nc" gives {{"a","b"},{"c"},{}}.
    std::vector<Words> lines(1);
    std::string word;
    for (char c : text + "\n") {
        if (c == ' ' || c == '\n' || c == '\r') {
            if (!word.empty()) lines.back().push_back(word);
            word.clear();
            if (c == '\n') lines.emplace_back();
        } else {
            word += c;
        }
    }
    return lines;
}

// A folder "Docs" of a few files: a nested folder, an empty file and folder, a name that is not
// ASCII, and a file of more than one block.
const Tree& docs() {
    // Names ending in "/" are folders, and the tree is built once. big.bin is one block plus 1000
    // bytes, so it spans two blocks of the container.
    static const Tree tree = {
        {"Docs/", ""},
        {"Docs/a.txt", "abc"},
        {"Docs/empty.txt", ""},
        {"Docs/nothing/", ""},
        {"Docs/letters/", ""},
        {"Docs/letters/2024/", ""},
        {"Docs/letters/2024/R\xc3\xa9sum\xc3\xa9 \xe2\x80\x94 Fran\xc3\xa7ois.txt",
         test::text_bytes(5000)},
        {"Docs/big.bin", test::noise(kBlockSize + 1000)},
    };
    return tree;
}

// --- the command line -------------------------------------------------------------------------

TEST(VxHelp, NamesEveryCommandAndEndsWell) {
    // The full help must name every command, the key's variable and the two options. Each
    // command's own help must contain a usage line with that command's name.
    Outcome all = vx({"--help"});
    EXPECT_EQ(all.code, 0);
    for (const char* c : {"vx crypt", "vx decrypt", "vx list", "vx verify", "VX_KEY", "--key-file",
                          "--yes-to-all"}) {
        EXPECT_THAT(all.output, HasSubstr(c));
    }
    for (const char* c : {"crypt", "decrypt", "list", "verify"}) {
        Outcome one = vx({c, "--help"});
        EXPECT_EQ(one.code, 0) << c;
        EXPECT_THAT(one.output, HasSubstr(std::string("Usage: vx ") + c)) << c;
    }
    Outcome version = vx({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_THAT(version.output, HasSubstr("vx "));
}

TEST(VxUsage, BadCommandLinesEndWithStatus2AndDoNothing) {
    TempDir dir;
    const std::string file = at(dir, "a.txt");
    write_file(file, "abc");
    // Each line is malformed: no command, an unknown command or option, a missing or extra
    // operand, -o with no value, or options that clash or do not belong to the command. Each must
    // end with status 2 and the hint, and afterwards the folder must still hold only a.txt.
    const Args cases[] = {
        {},
        {"frobnicate"},
        {"--frobnicate"},
        {"crypt"},
        {"crypt", "--zip"},
        {"crypt", "--bogus", file},
        {"crypt", "--delete-sources", "--email", file},
        {"crypt", "--yes", "--no", file},
        {"crypt", file, "-o"},
        {"crypt", "--delete-container", file},
        {"decrypt"},
        {"decrypt", file, file},
        {"decrypt", "--zip", file},
        {"list", "--yes", file},
        {"verify", file, file},
    };
    for (const Args& args : cases) {
        Outcome r = vx(args);
        EXPECT_EQ(r.code, 2) << ::testing::PrintToString(args) << "\n" << r.output;
        EXPECT_THAT(r.output, HasSubstr("Try 'vx --help'."));
    }
    EXPECT_EQ(test::read_tree(dir.path()), (Tree{{"a.txt", "abc"}}));
}

// --- crypting and decrypting ------------------------------------------------------------------

class VxRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(VxRoundTrip, GivesBackEveryFolderAndFile) {
    // Runs once plain and once with --zip, which is inserted right after "crypt".
    const bool zip = GetParam();
    TempDir dir;
    test::make_tree(dir.path(), docs());

    Args crypt{"crypt", at(dir, "Docs")};
    if (zip) crypt.insert(crypt.begin() + 1, "--zip");
    Outcome c = vx(crypt);
    ASSERT_EQ(c.code, 0) << c.output;
    const std::string container = at(dir, "Docs.vx");
    EXPECT_THAT(c.output, HasSubstr(shown("Attention", msg::crypted_to(container))));
    // The container's first byte tells one top-level item ("0") from several ("1", as in the next
    // test).
    EXPECT_EQ(read_file(container).substr(0, 1), "0") << "one top-level item";

    const std::string restored = at(dir, "restored");
    // -o names the folder to restore into. The restored tree must equal docs() entry for entry,
    // including the empty file, the empty folder and the non-ASCII name.
    Outcome d = vx({"decrypt", "-o", restored, container});
    ASSERT_EQ(d.code, 0) << d.output;
    EXPECT_THAT(d.output, HasSubstr(shown("Attention", msg::decrypted_to(restored))));
    EXPECT_EQ(test::read_tree(restored), docs());
}

// Names the two runs Plain and Zipped.
INSTANTIATE_TEST_SUITE_P(Cli, VxRoundTrip, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Zipped" : "Plain"; });

TEST(VxCrypt, SeveralItemsGoIntoCryptedFilesAndComeBackInAFolderOfThatName) {
    TempDir dir;
    write_file(at(dir, "one.txt"), "one");
    write_file(at(dir, "two.txt"), "two");

    // With several items and no -o, the container is CryptedFiles.vx in their folder. Decrypting
    // it without -o restores the items into a folder named CryptedFiles beside it.
    Outcome c = vx({"crypt", at(dir, "one.txt"), at(dir, "two.txt")});
    ASSERT_EQ(c.code, 0) << c.output;
    const std::string container = at(dir, "CryptedFiles.vx");
    EXPECT_EQ(read_file(container).substr(0, 1), "1");

    Outcome d = vx({"decrypt", container});
    ASSERT_EQ(d.code, 0) << d.output;
    EXPECT_EQ(test::read_tree(at(dir, "CryptedFiles")),
              (Tree{{"one.txt", "one"}, {"two.txt", "two"}}));
}

// Changes the working folder for the life of the object; vx started meanwhile inherits it.
class WorkingFolder {
public:
    // Saves the current folder before changing it and restores it in the destructor. Copying is
    // forbidden, so the folder is restored only once; a failed change is reported, but the object
    // still restores on destruction.
    explicit WorkingFolder(const std::string& folder) : old_(fs::working_directory()) {
        EXPECT_TRUE(fs::set_working_directory(folder));
    }
    ~WorkingFolder() { fs::set_working_directory(old_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::string old_;
};

TEST(VxCrypt, RelativePathsAreTakenAsFullPaths) {
    TempDir dir;
    test::make_tree(dir.path(),
                    {{"Docs/", ""}, {"Docs/a.txt", "abc"}, {"b.txt", "b"}, {"out/", ""}});
    // vx runs from out, a sibling of Docs and b.txt.
    WorkingFolder here(at(dir, "out"));

    // "." and ".." and a trailing separator make no difference to the names stored.
    Outcome c = vx({"crypt", native("../Docs/./"), native("../out/../b.txt")});
    // The container lands in dir, the folder of the sources, not in the working folder. It is
    // named CryptedFiles.vx because there are two items.
    ASSERT_EQ(c.code, 0) << c.output;
    EXPECT_THAT(c.output,
                HasSubstr(shown("Attention", msg::crypted_to(at(dir, "CryptedFiles.vx")))));

    // A relative -o is taken from the working folder, so the tree comes out in out/restored.
    Outcome d = vx({"decrypt", "-o", "restored", native("../CryptedFiles.vx")});
    ASSERT_EQ(d.code, 0) << d.output;
    EXPECT_EQ(test::read_tree(at(dir, "out/restored")),
              (Tree{{"Docs/", ""}, {"Docs/a.txt", "abc"}, {"b.txt", "b"}}));
}

TEST(VxCrypt, ItemsFromTwoFoldersOrMissingItemsWriteNothing) {
    TempDir dir;
    test::make_tree(dir.path(), {{"x/", ""}, {"x/a", "a"}, {"y/", ""}, {"y/b", "b"}});

    // Items from two folders are a usage error (status 2), and a missing item is a failure (status
    // 1). Neither case leaves a container or a temporary file behind.
    Outcome apart = vx({"crypt", "-o", at(dir, "out.vx"), at(dir, "x/a"), at(dir, "y/b")});
    EXPECT_EQ(apart.code, 2) << apart.output;
    EXPECT_THAT(apart.output, HasSubstr(shown("Warning", msg::not_one_folder())));

    Outcome missing = vx({"crypt", "-o", at(dir, "out.vx"), at(dir, "x/a"), at(dir, "x/gone")});
    EXPECT_EQ(missing.code, 1) << missing.output;
    EXPECT_THAT(missing.output, HasSubstr("Warning: Selected files cannot be crypted!"));
    EXPECT_THAT(missing.output, HasSubstr("File '" + at(dir, "x/gone") + "' cannot be found"));
    EXPECT_FALSE(fs::exists(at(dir, "out.vx")));
    EXPECT_TRUE(test::temporaries(dir.path()).empty());
}

TEST(VxCrypt, NeverPutsTheContainerWhereItsSourcesGo) {
    TempDir dir;
    test::make_tree(dir.path(), {{"Docs/", ""}, {"Docs/a.txt", "abc"}});
    const Tree before = test::read_tree(dir.path());

    // Inside a folder that is deleted afterwards, over a source, or onto a folder.
    const Args cases[] = {
        {"crypt", "--delete-sources", "--yes", "-o", at(dir, "Docs/in.vx"), at(dir, "Docs")},
        {"crypt", "--yes", "-o", at(dir, "Docs/a.txt"), at(dir, "Docs/a.txt")},
        {"crypt", "--yes", "-o", at(dir, "Docs"), at(dir, "Docs/a.txt")},
    };
    // Each of the three places is refused as a usage error, with a warning that names the crypted
    // file, and the tree must stay as it was.
    for (const Args& args : cases) {
        Outcome r = vx(args);
        EXPECT_EQ(r.code, 2) << ::testing::PrintToString(args) << "\n" << r.output;
        EXPECT_THAT(r.output, HasSubstr("Warning: Crypted file '"));
    }
    EXPECT_EQ(test::read_tree(dir.path()), before);
}

TEST(VxCrypt, QuietSaysNothingWhenAllGoesWell) {
    TempDir dir;
    write_file(at(dir, "a.txt"), "abc");
    // With --quiet, a run where everything goes well prints nothing at all, yet a.vx is still
    // written beside a.txt.
    Outcome r = vx({"crypt", "--quiet", at(dir, "a.txt")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_TRUE(fs::exists(at(dir, "a.vx")));
}

// --- the key ----------------------------------------------------------------------------------

TEST(VxKey, ComesFromTheKeyFileBeforeTheEnvironment) {
    TempDir dir;
    write_file(at(dir, "a.txt"), "abc");
    // The key file holds kKey on its first line, ended by CR LF, with something else after it;
    // only the first line counts.
    write_file(at(dir, "key"), std::string(test::kKey) + "\r\nnot the key\n");

    // VX_KEY holds the other key here, so the success and the two lists below show that the file's
    // key won.
    Outcome c = vx({"crypt", "--key-file", at(dir, "key"), at(dir, "a.txt")}, kOtherKey);
    ASSERT_EQ(c.code, 0) << c.output;
    // The container opens with the file's key given through VX_KEY, not with the other one.
    EXPECT_EQ(vx({"list", at(dir, "a.vx")}, std::string(test::kKey)).code, 0);
    // A container that does not open with the given key ends with status 1.
    EXPECT_EQ(vx({"list", at(dir, "a.vx")}, std::string(kOtherKey)).code, 1);

    // A key file that does not exist is a usage error, status 2, and the warning names the file.
    Outcome missing = vx({"list", "--key-file", at(dir, "nokey"), at(dir, "a.vx")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_THAT(missing.output, HasSubstr("Warning: Key file '" + at(dir, "nokey") + "'"));
}

TEST(VxKey, ThatIsNotEightDigitsStopsBeforeAnythingIsWritten) {
    TempDir dir;
    write_file(at(dir, "a.txt"), "abc");
    const struct {
        std::optional<std::string> key;
        std::string warning;
    } cases[] = {
        {std::nullopt, msg::no_key(true)},  // no VX_KEY and no terminal to ask on
        {std::string(""), msg::no_key(true)},
        {std::string("1234567"), msg::key_not_8_digit(true)},
        {std::string("1234567x"), msg::key_not_8_digit(true)},
        {std::string("123456789"), msg::key_not_8_digit(true)},
    };
    // Missing, empty, too short, not all digits and too long: each key stops the run with status 2
    // and the matching warning. After all five runs, a.txt must be the only thing in the folder.
    for (const auto& c : cases) {
        Outcome r = vx({"crypt", at(dir, "a.txt")}, c.key);
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_THAT(r.output, HasSubstr(shown("Warning", c.warning)));
    }
    EXPECT_EQ(test::read_tree(dir.path()), (Tree{{"a.txt", "abc"}}));
}

TEST(VxKey, AWrongKeyFailsAndWritesNothing) {
    TempDir dir;
    write_file(at(dir, "a.txt"), "abc");
    ASSERT_EQ(vx({"crypt", at(dir, "a.txt")}).code, 0);
    const std::string container = at(dir, "a.vx");

    // A wrong key is caught at the info check with status 1. No "Decryption process completed" is
    // printed, and the out folder is never created.
    Outcome r = vx({"decrypt", "-o", at(dir, "out"), container}, std::string(kOtherKey));
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr(shown("Warning", msg::m5_info_check(container))));
    EXPECT_THAT(r.output, Not(HasSubstr("Decryption process completed")));
    EXPECT_FALSE(fs::exists(at(dir, "out")));
}

// --- questions --------------------------------------------------------------------------------

TEST(VxQuestions, WithNoTerminalAndNoAnswerAreAnsweredNo) {
    TempDir dir;
    write_file(at(dir, "a.txt"), "abc");
    write_file(at(dir, "a.vx"), "old container");

    // Without an answer given, and with --no, the question whether to replace a.vx is shown with
    // "n" as its answer. The run ends with status 3, and a.vx keeps its old content.
    for (const Args& extra : {Args{}, Args{"--no"}}) {
        Args args{"crypt"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(at(dir, "a.txt"));
        Outcome r = vx(args);
        EXPECT_EQ(r.code, 3) << r.output;
        EXPECT_THAT(r.output, HasSubstr(shown("Attention", msg::target_exists(at(dir, "a.vx"))) +
                                        " [y/N] n"));
        EXPECT_EQ(read_file(at(dir, "a.vx")), "old container");
    }
    // With --yes, the old content is replaced by a real container that verify accepts, and no
    // temporary file remains.
    Outcome yes = vx({"crypt", "--yes", at(dir, "a.txt")});
    EXPECT_EQ(yes.code, 0) << yes.output;
    EXPECT_EQ(vx({"verify", at(dir, "a.vx")}).code, 0);
    EXPECT_TRUE(test::temporaries(dir.path()).empty());
}

TEST(VxQuestions, DecryptingOverExistingFilesAsksReplaceWithYesToAll) {
    TempDir dir;
    test::make_tree(dir.path(), {{"src/", ""}, {"src/a", "new a"}, {"src/b", "new b"}});
    ASSERT_EQ(vx({"crypt", at(dir, "src")}).code, 0);
    const std::string container = at(dir, "src.vx");
    test::make_tree(
        dir.path(),
        {{"out/", ""}, {"out/src/", ""}, {"out/src/a", "old a"}, {"out/src/b", "old b"}});

    // The question for each existing file offers y, a and N. With no answer, the first file is
    // refused and keeps its old content, and the run ends with status 1.
    Outcome no = vx({"decrypt", "-o", at(dir, "out"), container});
    EXPECT_EQ(no.code, 1) << no.output;
    const std::string a = at(dir, "out/src/a");
    EXPECT_THAT(no.output, HasSubstr(shown("Attention", msg::m10_exists(a)) + " [y/a/N] n"));
    EXPECT_THAT(no.output, HasSubstr(shown("Warning", msg::m12_refused(a))));
    EXPECT_EQ(read_file(a), "old a");

    // --yes-to-all answers "a" once, so both files are replaced with the crypted content and the
    // run ends with status 0.
    Outcome all = vx({"decrypt", "--yes-to-all", "-o", at(dir, "out"), container});
    EXPECT_EQ(all.code, 0) << all.output;
    EXPECT_THAT(all.output, HasSubstr(" [y/a/N] a"));
    EXPECT_EQ(test::read_tree(at(dir, "out/src")), (Tree{{"a", "new a"}, {"b", "new b"}}));
}

// --- list and verify --------------------------------------------------------------------------

TEST(VxListAndVerify, ReadAGoodContainerAndNameTheDamageInABadOne) {
    TempDir dir;
    test::make_tree(
        dir.path(),
        {{"Work/", ""}, {"Work/a.txt", "abc"}, {"Work/big.bin", test::noise(kBlockSize + 5)}});
    ASSERT_EQ(vx({"crypt", at(dir, "Work")}).code, 0);
    const std::string container = at(dir, "Work.vx");

    // list prints one row per entry; big.bin, one block plus 5 bytes long, has two rows numbered
    // 3. The block length rounds the payload up: 3 and 5 bytes each take 8, while a full block of
    // 10485760 takes 10485760.
    Outcome list = vx({"list", container});
    ASSERT_EQ(list.code, 0) << list.output;
    const std::string work = "Work" + std::string(1, path::kSeparator);
    const std::vector<Words> rows = words_of(list.output);
    // number, kind, payload length, block length, part mark, compression mark, path
    for (const Words& row : {Words{"1", "D", "0", "0", "0", "0", work},
                             Words{"2", "F", "3", "8", "0", "0", work + "a.txt"},
                             Words{"3", "F", "10485760", "10485760", "1", "0", work + "big.bin"},
                             Words{"3", "F", "5", "8", "1", "0", work + "big.bin"}}) {
        EXPECT_THAT(rows, ::testing::Contains(row)) << list.output;
    }
    EXPECT_THAT(list.output, HasSubstr("4 entries in '" + container + "'"));

    Outcome good = vx({"verify", container});
    EXPECT_EQ(good.code, 0) << good.output;
    EXPECT_THAT(good.output, HasSubstr("All 4 entries of '" + container + "' are sound"));

    // One bit of the second block of big.bin (it starts after a.txt's 8 bytes and 10 MiB).
    test::flip_bit(container, kDataStart + 8 + kBlockSize + 2);
    // The tree is read after the flip, so the comparison below shows that verify writes nothing.
    const Tree before = test::read_tree(dir.path());
    // Only entry 3's second block fails its MAC. Verify names that block, counts one damaged entry
    // of 4 and ends with status 1, while list still works because the info row is intact.
    Outcome bad = vx({"verify", container});
    EXPECT_EQ(bad.code, 1) << bad.output;
    EXPECT_THAT(bad.output, HasSubstr("Damaged: entry 3, block 2 of 2, '" + work +
                                      "big.bin': MAC check not passed."));
    EXPECT_THAT(bad.output, HasSubstr("1 of 4 entries of '" + container + "' is damaged"));
    EXPECT_THAT(bad.output, Not(HasSubstr("entry 2,")));
    EXPECT_EQ(test::read_tree(dir.path()), before) << "verify writes nothing";
    EXPECT_EQ(vx({"list", container}).code, 0) << "the info row is still sound";
}

TEST(VxListAndVerify, FailOnAContainerWhoseInfoRowIsDamaged) {
    TempDir dir;
    write_file(at(dir, "a.txt"), "abc");
    ASSERT_EQ(vx({"crypt", at(dir, "a.txt")}).code, 0);
    const std::string container = at(dir, "a.vx");
    // The info row lies at the container's end, so flipping a bit in the third byte from the end
    // damages it. list and verify then both fail the info check with status 1.
    test::flip_bit(container, read_file(container).size() - 3);

    for (const char* command : {"list", "verify"}) {
        Outcome r = vx({command, container});
        EXPECT_EQ(r.code, 1) << command << "\n" << r.output;
        EXPECT_THAT(r.output, HasSubstr(shown("Warning", msg::m5_info_check(container))));
    }
    // A container that does not exist is a failure, status 1, not a usage error.
    Outcome missing = vx({"list", at(dir, "none.vx")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_THAT(missing.output,
                HasSubstr(shown("Warning", msg::source_not_exists(at(dir, "none.vx")))));
}

// --- refusals, and what happened
// ------------------------------------------------------------------

// Every problem of a selection in one message, and nothing written; nothing ever waits on a pipe.
#ifndef _WIN32
TEST(VxRefusals, EveryProblemOfASelectionIsNamedAtOnce) {
    // Two of these names hold ':' or '\', which vx reports as unstorable; one item is missing and
    // one is a named pipe. All four problems must appear in the single warning, and nothing is
    // crypted, not even s/fine.
    TempDir dir;
    test::make_tree(dir.path(),
                    {{"s/", ""}, {"s/a:b", "colon"}, {"s/c\\d", "backslash"}, {"s/fine", "fine"}});
    const std::string pipe = at(dir, "s/pipe");
    // Opening a named pipe for reading waits for a writer, so vx must refuse it without reading
    // it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const Tree before = test::read_tree(at(dir, "s/.."));

    Outcome r = vx({"crypt", "-o", at(dir, "out.vx"), at(dir, "s/fine"), at(dir, "s/gone"),
                    at(dir, "s/a:b"), at(dir, "s/c\\d"), pipe});
    EXPECT_EQ(r.code, 1) << r.output;
    for (const std::string& line :
         {"File '" + at(dir, "s/gone") + "' cannot be found (No such file or directory).",
          msg::problem_special(pipe, "a named pipe"), msg::problem_unstorable(at(dir, "s/a:b")),
          msg::problem_unstorable(at(dir, "s/c\\d"))}) {
        EXPECT_THAT(r.output, HasSubstr(line));
    }
    // The first line of output is the warning's heading, so all the problems are in one message.
    EXPECT_EQ(words_of(r.output).front(),
              (Words{"Warning:", "Selected", "files", "cannot", "be", "crypted!"}))
        << "one message";
    EXPECT_FALSE(fs::exists(at(dir, "out.vx")));

    // A pipe given as the container is refused as well, at once.
    for (const char* command : {"list", "verify", "decrypt"}) {
        // list, verify and decrypt each refuse the pipe with status 1 and say what it is.
        Outcome c = vx({command, pipe});
        EXPECT_EQ(c.code, 1) << command << "\n" << c.output;
        EXPECT_THAT(c.output, HasSubstr("Cause: It is a named pipe, not a file."));
    }
}
#endif

// More than a container holds is refused before a byte is written, naming the limit.
TEST(VxRefusals, MoreThanAContainerHoldsIsRefusedAtOnce) {
    TempDir dir;
    ASSERT_TRUE(fs::create_directory(at(dir, "big")));
    for (const char* name : {"big/one", "big/two"}) {  // sparse: nothing is really written
        File f;
        ASSERT_TRUE(
            f.open(at(dir, name), File::Access::write_exclusive, File::Disposition::create_always));
        // Seeking to one byte short of 2200 MiB and writing one byte makes a file of 2200 MiB. The
        // test relies on the two files together, 4400 MiB, being more than kLargestDataArea.
        ASSERT_TRUE(f.seek((2200ll << 20) - 1, File::Origin::begin));
        ASSERT_TRUE(f.write("x", 1));
    }
    // The sizes are added up before anything is written: status 1, a warning with the total and
    // the limit, no container and no temporary file.
    Outcome r = vx({"crypt", at(dir, "big")});
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_THAT(r.output,
                HasSubstr(shown("Warning", msg::too_large(2 * (2200ull << 20), kLargestDataArea))));
    EXPECT_FALSE(fs::exists(at(dir, "big.vx")));
    EXPECT_TRUE(test::temporaries(dir.path()).empty());
}

// An item given twice, or inside another selected folder, is stored once: the container
// decrypts cleanly.
TEST(VxRefusals, RepeatedAndNestedItemsAreCryptedOnce) {
    TempDir dir;
    test::make_tree(dir.path(),
                    {{"r/", ""}, {"r/sub/", ""}, {"r/sub/a", "a"}, {"r/r/", ""}, {"r/r/b", "b"}});
    // dotted is r/./r, another spelling of r/r inside r; it is given here along with r twice and
    // r/sub.
    const std::string sep(1, path::kSeparator);
    const std::string dotted = dir.path() + sep + "r" + sep + "." + sep + "r";
    // All four reduce to the single item r: the first byte is "0", and the five entries are r,
    // r/sub, r/sub/a, r/r and r/r/b.
    Outcome c =
        vx({"crypt", "-o", at(dir, "r.vx"), at(dir, "r"), at(dir, "r/sub"), dotted, at(dir, "r")});
    ASSERT_EQ(c.code, 0) << c.output;
    EXPECT_EQ(read_file(at(dir, "r.vx")).substr(0, 1), "0") << "one item";
    Outcome l = vx({"list", at(dir, "r.vx")});
    EXPECT_THAT(l.output, HasSubstr("5 entries in"));
    Outcome d = vx({"decrypt", "-o", at(dir, "out"), at(dir, "r.vx")});
    EXPECT_EQ(d.code, 0) << d.output;
    EXPECT_EQ(test::read_tree(at(dir, "out")),
              (Tree{{"r/", ""}, {"r/sub/", ""}, {"r/sub/a", "a"}, {"r/r/", ""}, {"r/r/b", "b"}}));
}

// The system's reason, or what was found, follows vx's message on a line of its own.
TEST(VxRefusals, MessagesSayWhy) {
    TempDir dir;
    write_file(at(dir, "a.txt"), "abc");
    ASSERT_EQ(vx({"crypt", at(dir, "a.txt")}).code, 0);
    const std::string container = at(dir, "a.vx");

    // A folder given as the container.
    Outcome folder = vx({"list", dir.path()});
    // A folder given where a container is expected ends with status 1 and a cause line.
    EXPECT_EQ(folder.code, 1);
    EXPECT_THAT(folder.output, HasSubstr("Cause: It is a folder."));

    // A container cut off before its info row.
    const std::string whole = read_file(container);
    // Taking twenty bytes off the end cuts into the info row, so the container is unreadable and
    // the cause given is kCutOff.
    write_file(at(dir, "cut.vx"), whole.substr(0, whole.size() - 20));
    Outcome cut = vx({"list", at(dir, "cut.vx")});
    EXPECT_EQ(cut.code, 1);
    EXPECT_THAT(cut.output, HasSubstr(shown("Warning", msg::m2_unreadable(at(dir, "cut.vx")))));
    EXPECT_THAT(cut.output, HasSubstr("Cause: " + std::string(msg::kCutOff) + "."));

    // A name that would leave the target folder: damage of the entry, and not the key's fault.
    Buffer evil = test::bytes_of("evil");
    test::Crafted crafted;
    // A crafted container with one 4-byte block, whose info text names a file "..\evil" and
    // carries the block's own check value, so only the name is wrong. Decrypting it must fail with
    // kDoesNotFit as the cause and create nothing named evil beside out.
    crafted.blocks = {evil};
    crafted.info_text = "00011\r\nF\r\n..\\evil\r\n4\r\n8\r\n" +
                        std::to_string(padded_check_value(test::engine(), evil)) + "\r\n0\r\n0";
    test::craft(at(dir, "evil.vx"), crafted);
    Outcome evil_run = vx({"decrypt", "--yes", "-o", at(dir, "out"), at(dir, "evil.vx")});
    EXPECT_EQ(evil_run.code, 1);
    EXPECT_THAT(evil_run.output, HasSubstr("Cause: " + std::string(msg::kDoesNotFit) + "."));
    EXPECT_FALSE(fs::exists(at(dir, "evil")));

    // A path too long for the file system.
    if (!on_windows()) {
        // A single name of 300 characters; the system's reason "File name too long" must follow
        // vx's own message.
        const std::string too_long = at(dir, std::string(300, 'n'));
        Outcome r = vx({"crypt", "-o", at(dir, "x.vx"), too_long});
        EXPECT_EQ(r.code, 1);
        EXPECT_THAT(r.output, HasSubstr("cannot be found (File name too long)."));
    }
}

// After a decrypt that did not restore everything, vx says what came out and what did not.
TEST(VxRefusals, AFailedDecryptSaysWhatWasAndWasNotRestored) {
    TempDir dir;
    test::make_tree(dir.path(),
                    {{"src/", ""}, {"src/a", "new a"}, {"src/b", "new b"}, {"src/c", "new c"}});
    ASSERT_EQ(vx({"crypt", at(dir, "src")}).code, 0);
    // out/src/b exists beforehand and --no refuses it, so a and c come out and b does not. The
    // message must name the target folder with its trailing separator and src/b as the file
    // refused.
    test::make_tree(dir.path(), {{"out/", ""}, {"out/src/", ""}, {"out/src/b", "old b"}});
    Outcome r = vx({"decrypt", "--no", "-o", at(dir, "out"), at(dir, "src.vx")});
    EXPECT_EQ(r.code, 1) << r.output;
    const std::string td = at(dir, "out") + path::kSeparator;
    EXPECT_THAT(r.output,
                HasSubstr(shown("Attention", msg::decrypted_partly(td, 2, {native("src/b")}, 0))));
}

// Options of every command may come before it; the key file's blanks and mark do not count;
// a refused key says where it came from.
TEST(VxRefusals, SmallThings) {
    TempDir dir;
    write_file(at(dir, "a.txt"), "abc");
    // A global option placed before the command works the same as one placed after it.
    Outcome quiet = vx({"--quiet", "crypt", at(dir, "a.txt")});
    EXPECT_EQ(quiet.code, 0) << quiet.output;
    EXPECT_EQ(quiet.output, "");

    // The key file starts with a mark and has a blank and CR LF after the key. With VX_KEY unset,
    // the key can only come from the file.
    write_file(at(dir, "key"), "\xEF\xBB\xBF" + std::string(test::kKey) + " \r\n");
    Outcome keyed = vx({"list", "--key-file", at(dir, "key"), at(dir, "a.vx")}, std::nullopt);
    EXPECT_EQ(keyed.code, 0) << keyed.output;

    // A four-digit key taken from the environment is a usage error, and its cause names VX_KEY as
    // the source.
    Outcome short_key = vx({"list", at(dir, "a.vx")}, std::string("1234"));
    EXPECT_EQ(short_key.code, 2);
    EXPECT_THAT(short_key.output,
                HasSubstr("Cause: the key was taken from the environment variable VX_KEY."));
}

// Deleted sources go to the trash, and vx says so; where there is no trash, it says that once and
// keeps them.
TEST(VxRefusals, TheTrashIsNamedOrItsAbsence) {
    if (on_windows()) GTEST_SKIP() << "the recycle bin is Windows' own";
    TempDir dir;
    test::ScopedVariable home("XDG_DATA_HOME", at(dir, "data"));  // a trash of the test's own
    test::make_tree(dir.path(), {{"src/", ""}, {"src/a", "a"}, {"src/b", "b"}});
    // With a trash of its own, both sources move into it, and vx reports them as two items now in
    // the trash.
    Outcome moved = vx({"crypt", "--delete-sources", "--yes", at(dir, "src/a"), at(dir, "src/b")});
    EXPECT_EQ(moved.code, 0) << moved.output;
    EXPECT_THAT(moved.output, HasSubstr("Attention: 2 selected items are in the trash now"));
    EXPECT_FALSE(fs::exists(at(dir, "src/a")));

    // /dev/shm is a tmpfs where vx reports no trash. The folder name carries the process id, and
    // the folder is removed both before and after.
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "needs a tmpfs at /dev/shm";
    const std::string shm = "/dev/shm/vx-cli-" + std::to_string(fs::process_id());
    test::remove_tree(shm);
    ASSERT_TRUE(fs::create_directory(shm));
    test::make_tree(shm, {{"a", "a"}, {"b", "b"}});
    // Deleting there must fail once with no_trash for the first file, with no "Try again?"
    // question and status 1, and both files must be kept.
    Outcome none = vx({"crypt", "--delete-sources", "--yes", "-o", at(dir, "shm.vx"),
                       path::join(shm, "a"), path::join(shm, "b")});
    EXPECT_EQ(none.code, 1) << none.output;
    EXPECT_THAT(none.output, HasSubstr(shown("Warning", msg::no_trash(path::join(shm, "a")))));
    EXPECT_THAT(none.output, Not(HasSubstr("Try again?")));
    EXPECT_EQ(test::read_tree(shm), (Tree{{"a", "a"}, {"b", "b"}}));
    test::remove_tree(shm);
}

// --- at a terminal ------------------------------------------------------------------------------

#ifndef _WIN32
// vx on a terminal of its own (a pseudo-terminal): the test waits for each prompt before it types
// the answer, as a user would.
class Terminal {
public:
    // forkpty makes a new pseudo-terminal the child's console and gives master_ its other side.
    // The child unsets VX_KEY so that vx asks for the key, changes to folder and runs vx; it ends
    // with 126 if the folder cannot be entered and 127 if vx cannot be started.
    Terminal(const Args& args, const std::string& folder) {
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::unsetenv("VX_KEY");
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            std::vector<char*> argv;
            std::vector<std::string> all{vx_program()};
            all.insert(all.end(), args.begin(), args.end());
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    // A child not yet waited for is killed and reaped, so a failed test leaves no vx running.
    ~Terminal() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }

    // Reads until 'text' has been shown (after what an earlier expect() took); false after 20 s.
    bool expect(const std::string& text) {
        // Up to 2000 rounds of a 10 ms poll, about 20 s. The search starts at from_, so a prompt
        // shown twice must be expected twice. A read of 0 or less, as when the child's side is
        // closed, ends the wait with false.
        for (int waited = 0; waited < 2000; ++waited) {
            const std::size_t at = seen_.find(text, from_);
            if (at != std::string::npos) {
                from_ = at + text.size();
                return true;
            }
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char buf[512];
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n <= 0) return false;
                seen_.append(buf, static_cast<std::size_t>(n));
            }
        }
        return false;
    }
    void type(const std::string& line) {
        // The answer goes in with a line end, as if Enter were pressed.
        const std::string text = line + "\n";
        EXPECT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Gives the child's exit status, or -1 if it did not exit normally, for example when a signal
    // killed it.
    int exit_code() {
        expect("\x04");  // read on to the end, so that the program never waits on a full terminal
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& seen() const { return seen_; }

private:
    // The master side of the pseudo-terminal; it stays -1 unless forkpty gives one.
    int master_ = -1;
    pid_t pid_ = -1;
    bool waited_ = false;
    // Everything read from the terminal so far; from_ is where the next expect() starts looking.
    std::string seen_;
    std::size_t from_ = 0;
};

// The key to crypt with is typed twice, and asked again after a typo or a key of the wrong
// length; an answer that is none of the choices asks again.
TEST(VxTerminal, TheKeyTwiceAndAnswersThatAreNoneOfTheChoices) {
    TempDir dir;
    write_file(at(dir, "a.txt"), "abc");
    write_file(at(dir, "a.vx"), "old container");
    // vx runs in dir with the relative name a.txt. a.vx already exists, so after the key it asks
    // whether to replace it.
    Terminal t({"crypt", "a.txt"}, dir.path());
    ASSERT_TRUE(t.expect("Enter 8-digit crypting key: ")) << t.seen();
    t.type("12345678");
    ASSERT_TRUE(t.expect("Enter it again: ")) << t.seen();
    // A second key that differs from the first leads back to the first prompt, and so does a key
    // of four digits.
    t.type("12345679");
    ASSERT_TRUE(t.expect("The two keys differ!")) << t.seen();
    ASSERT_TRUE(t.expect("Enter 8-digit crypting key: ")) << t.seen();
    t.type("1234");
    ASSERT_TRUE(t.expect("Crypting key is not 8-digit!")) << t.seen();
    ASSERT_TRUE(t.expect("Enter 8-digit crypting key: ")) << t.seen();
    t.type(test::kKey);
    ASSERT_TRUE(t.expect("Enter it again: ")) << t.seen();
    t.type(test::kKey);
    ASSERT_TRUE(t.expect("Replace it with new crypted one? [y/N] ")) << t.seen();
    // "maybe" is neither y nor N, so the question is asked again.
    t.type("maybe");
    ASSERT_TRUE(t.expect("[y/N] ")) << t.seen();
    t.type("y");
    EXPECT_EQ(t.exit_code(), 0) << t.seen();
    // verify runs with VX_KEY set to kKey, so its passing shows the container was crypted with the
    // key that was typed.
    EXPECT_EQ(vx({"verify", at(dir, "a.vx")}).code, 0) << "crypted with the key typed twice";
}
#endif

// --- Ctrl-C -----------------------------------------------------------------------------------

// Ctrl-C, SIGTERM and SIGHUP end a run the same way: cleanly, with 128 + the signal's number.
TEST(VxInterrupt, EndsTheRunWithNoContainerAndTheOldTargetIntact) {
    if (on_windows()) GTEST_SKIP() << "no console to send Ctrl-C to under the test";
    TempDir dir;
    test::make_tree(dir.path(), {{"src/", ""},
                                 {"src/one.bin", test::noise(3 * kBlockSize, 1)},
                                 {"src/two.bin", test::noise(3 * kBlockSize, 2)}});
    // Expected statuses are 128 plus the signal's number: 2 for INT, 15 for TERM and 1 for HUP.
    const struct {
        const char* signal;
        const char* status;
    } cases[] = {{"INT", "exit=130"}, {"TERM", "exit=143"}, {"HUP", "exit=129"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        // Each round starts with an old src.vx that --yes lets vx replace; after the signal it
        // must be left as it was.
        write_file(at(dir, "src.vx"), "old container");
        // The signal once the run has begun its container (the key derivation takes a second).
        const std::string script =
            "\"$0\" crypt --yes \"$1/src\" & pid=$!\n"
            "n=0\n"
            "while ! ls -a \"$1\" | grep -q '\\.tmp$'; do\n"
            "  n=$((n+1)); [ $n -gt 400 ] && break; sleep 0.05\n"
            "done\n"
            "kill -" +
            std::string(c.signal) +
            " $pid\n"
            "wait $pid\n"
            "echo \"exit=$?\"\n";
        // In the script, $0 is vx and $1 the folder. vx crypts in the background, and the loop
        // looks for a .tmp file in the folder every 0.05 s, up to about 400 times; then the signal
        // is sent and vx's status printed. VX_KEY set here reaches vx through the shell.
        test::ScopedVariable key("VX_KEY", std::string(test::kKey));
        process::Result r = process::run_hidden(
            process::join_command_line({"/bin/sh", "-c", script, vx_program(), dir.path()}));
        ASSERT_EQ(r.end, process::End::exited);
        // The printed status, the "Stopped" notice, the untouched old container and the absence of
        // temporaries show that the run ended cleanly.
        EXPECT_THAT(r.output, HasSubstr(c.status));
        EXPECT_THAT(r.output, HasSubstr("Attention: Stopped"));
        EXPECT_EQ(read_file(at(dir, "src.vx")), "old container");
        EXPECT_TRUE(test::temporaries(dir.path()).empty());
    }
}

}  // namespace
}  // namespace vx
