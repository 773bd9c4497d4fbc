/*
 * Implements the shared test helpers: file trees written to and read back from disk under portable
 * "/" names, repeatable byte strings, crypting and decrypting runs started the way the window
 * starts them, and containers crafted from pieces. read_tree fills the same Tree map that
 * make_tree takes, so a tree made, crypted, decrypted and read back can be compared with ==.
 * engine() backs both make_owner and craft, so owners and crafted containers use the one loaded
 * library.
 */
#include "run_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "crypt/container.h"
#include "crypt/temporary.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace vx::test {

// The engine is a function-local static and is built once. While it reports failure, each call
// tries to load it again, and a failed load shows up as a test failure instead of stopping the
// program.
CipherEngine& engine() {
    static CipherEngine e;
    if (e.failed()) {
        EXPECT_EQ(e.load(), CipherEngine::Status::ok) << "the engine library beside the tests";
    }
    return e;
}

namespace {

// Tree keys always use "/", so they are turned into the platform separator only when they become
// disk paths.
std::string native(const std::string& rel) {
    std::string p = rel;
    for (char& c : p) {
        if (c == '/') c = path::kSeparator;
    }
    return p;
}

// rel is "" at the root or ends in "/", so a child's name is appended directly. A folder gets a
// key ending in "/" with an empty value, as a Tree expects.
void read_into(Tree& tree, const std::string& root, const std::string& rel) {
    fs::DirectoryReader reader;
    ASSERT_TRUE(reader.open(path::join(root, native(rel))));
    fs::DirEntry e;
    while (reader.next(e) == fs::DirectoryReader::Next::entry) {
        if (e.name == "." || e.name == "..") continue;
        std::string child = rel + e.name;
        if (e.is_directory()) {
            tree[child + "/"] = "";
            read_into(tree, root, child + "/");
        } else {
            tree[child] = read_file(path::join(root, native(child)));
        }
    }
}

}  // namespace

// Entries are made in the map's sorted order. A folder key such as "d/" is a prefix of "d/a.txt"
// and sorts before it, so each parent exists before its children.
void make_tree(const std::string& folder, const Tree& tree) {
    for (const auto& [rel, bytes] : tree) {
        std::string p = path::join(folder, native(rel));
        if (!rel.empty() && rel.back() == '/') {
            ASSERT_TRUE(fs::create_directory(path::remove_trailing_separator(p))) << p;
        } else {
            write_file(p, bytes);
        }
    }
}

Tree read_tree(const std::string& folder) {
    Tree tree;
    read_into(tree, folder, "");
    return tree;
}

// A xorshift generator: the same seed always gives the same bytes, and each byte is bits 24 to 31
// of the state. Adding 1 keeps the starting state nonzero for seed 0.
std::string noise(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

// The line is repeated and cut to exactly n bytes. The line is 56 bytes long, so n = 3000 gives 53
// whole lines and 32 bytes more.
std::string text_bytes(std::size_t n) {
    static const std::string line = "The quick brown fox jumps over the lazy dog. 0123456789\n";
    std::string s;
    s.reserve(n);
    while (s.size() < n) s += line;
    s.resize(n);
    return s;
}

// A path on the refuse list fails without being recorded. Any other path is recorded before
// removal, even if the removal then fails.
fs::Trashed FakeServices::move_to_trash(const std::string& p) {
    if (no_trash) return fs::Trashed::no_trash;
    if (std::find(refuse.begin(), refuse.end(), p) != refuse.end()) return fs::Trashed::failed;
    trashed.push_back(p);
    return remove_tree(p) ? fs::Trashed::moved : fs::Trashed::failed;
}

Services::Mail FakeServices::send_mail(const std::string& file, const std::string& subj,
                                       std::uintptr_t) {
    mailed.push_back(file);
    subject = subj;
    return mail_result;
}

RunOwner make_owner(Services& services) {
    RunOwner owner;
    owner.engine = &engine();
    owner.services = &services;
    return owner;
}

void crypt(RunOwner& owner, WorkerContext& context, const std::vector<std::string>& paths,
           const std::string& target, bool zip, const std::string& key) {
    // The list is cleared so that an earlier selection does not carry into this run.
    owner.file_list.clear();
    Problems problems;
    for (const auto& p : paths) add_path(owner.file_list, context, p, true, problems);
    owner.several_entries = paths.size() > 1 ? 1 : 0;
    owner.crypting_failed = 0;
    ProgressCrypting job;
    job.owner = &owner;
    job.key = key;
    job.zipping = zip ? 1 : 0;
    job.target = target;
    EXPECT_EQ(crypting_run(context, job), 1);
}

void decrypt(RunOwner& owner, WorkerContext& context, const std::string& container,
             const std::string& folder, bool delete_container, const std::string& key) {
    owner.decrypting_failed = 0;
    ProgressDecrypting job;
    job.owner = &owner;
    job.container = container;
    job.target = folder;
    job.key = key;
    job.delete_container = delete_container ? 1 : 0;
    EXPECT_EQ(decrypting_run(context, job), 1);
}

void craft(const std::string& p, const Crafted& c, const std::string& key) {
    CCodeStr layer;
    Buffer bytes;
    ASSERT_TRUE(assemble_container(engine(), layer, key, c.several, c.blocks, c.info_text, bytes));
    write_file(p, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> temporaries(const std::string& folder) {
    std::vector<std::string> found;
    fs::DirectoryReader reader;
    if (!reader.open(folder)) return found;
    fs::DirEntry e;
    while (reader.next(e) == fs::DirectoryReader::Next::entry) {
        if (temporary_owner(e.name)) found.push_back(e.name);
    }
    return found;
}

void flip_bit(const std::string& p, std::uint64_t offset) {
    Buffer b(1);
    ASSERT_TRUE(read_part(p, b, offset));
    // Flips bit 4 of the byte. The file is opened as an existing one, so its size stays the same.
    b[0] ^= 0x10;
    File f;
    ASSERT_TRUE(f.open(p, File::Access::write_exclusive, File::Disposition::open_existing));
    ASSERT_TRUE(f.seek(static_cast<std::int64_t>(offset), File::Origin::begin));
    ASSERT_TRUE(f.write(b.data(), 1));
}

std::vector<std::string> texts(const ScriptedContext& context) {
    std::vector<std::string> out;
    for (const auto& r : context.reports) {
        // A negative position marks a report that carries text. Position reports are left out.
        if (r.position < 0) out.push_back(r.text);
    }
    return out;
}

std::vector<std::vector<Progress>> progress_pieces(const ScriptedContext& context) {
    std::vector<std::vector<Progress>> pieces;
    for (const Progress& p : context.progress) {
        EXPECT_LE(p.item, p.items);
        EXPECT_LE(p.done, p.total);
        // A new piece starts whenever items or total differs from the previous report. For
        // example, reports (1 of 3, 10 of 100), (2 of 3, 50 of 100) and then (1 of 1, 0 of 5) make
        // two pieces.
        if (pieces.empty() || pieces.back().back().items != p.items ||
            pieces.back().back().total != p.total) {
            pieces.emplace_back();
        } else {
            EXPECT_GE(p.item, pieces.back().back().item);
            EXPECT_GE(p.done, pieces.back().back().done);
        }
        pieces.back().push_back(p);
    }
    return pieces;
}

}  // namespace vx::test
