// Decrypts fuzzed containers into a folder that already holds files, and fails when the run
// touches anything it must not: a file outside the target folder, or a file that was there,
// changed without a question about it answered Yes. Nothing may be left under a temporary name.
//
// The input: a first byte that chooses what the rest is (even: a whole container file; odd: an
// info text sealed with the key into a container whose data area holds three known blocks, in
// which "#0", "#1" and "#2" stand for the check values of those blocks, so that entries can pass
// the check), then four bytes of answers, two bits a question, then the rest.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crypt/container.h"
#include "crypt/decrypting_run.h"
#include "crypt/temporary.h"
#include "platform/file_access.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "worker/context.h"

namespace {

constexpr const char* kKey = "12345678";
using Tree = std::map<std::string, std::string>;

// The files each run starts with: in the target folder, and beside it.
const Tree kTarget = {{"a", "old a"}, {"b", "old b"}, {"d/", ""}, {"d/c", "old c"}, {"e/", ""}};
const Tree kOutside = {{"keep", "outside"}, {"a", "outside a"}};

struct State {
    vx::CipherEngine engine;
    vx::CCodeStr layer;
    std::string base, target, outside, container;
    std::vector<vx::Buffer> blocks;
    std::vector<std::string> check_values;
    State() {
        if (engine.load() != vx::CipherEngine::Status::ok) std::abort();
        base = vx::path::join(vx::fs::temp_directory(),
                              "vx-decrypt-fuzz-" + std::to_string(vx::fs::process_id()));
        target = vx::path::join(base, "target");
        outside = vx::path::join(base, "outside");
        container = vx::path::join(base, "c.vx");
        vx::fs::create_directory(base);
        const std::string texts[] = {"new a", std::string(24, 'n'), "x"};
        for (const auto& t : texts) {
            vx::Buffer b(t.begin(), t.end());
            check_values.push_back(std::to_string(vx::padded_check_value(engine, b)));
            blocks.push_back(b);
        }
    }
};

State& state() {
    static State* s = new State;  // kept: the engine library stays loaded for the whole process
    return *s;
}

std::string native(const std::string& rel) {
    std::string p = rel;
    for (char& c : p) {
        if (c == '/') c = vx::path::kSeparator;
    }
    return p;
}

void remove_tree(const std::string& p) {
    if (vx::fs::is_directory(p)) {
        vx::fs::DirectoryReader reader;
        std::vector<std::string> names;
        if (reader.open(p)) {
            vx::fs::DirEntry e;
            while (reader.next(e) == vx::fs::DirectoryReader::Next::entry) {
                if (e.name != "." && e.name != "..") names.push_back(e.name);
            }
        }
        for (const auto& n : names) remove_tree(vx::path::join(p, n));
        vx::fs::remove_directory(p);
    } else {
        vx::fs::remove_file(p);
    }
}

std::string read(const std::string& p) {
    vx::Buffer b;
    if (!vx::read_buffer(p, b, true, vx::MoveMethod::begin, 0)) return "<unreadable>";
    return std::string(b.begin(), b.end());
}

void make(const std::string& folder, const Tree& tree) {
    vx::fs::create_directory(folder);
    for (const auto& [rel, bytes] : tree) {
        const std::string p = vx::path::join(folder, native(rel));
        if (rel.back() == '/') {
            vx::fs::create_directory(vx::path::remove_trailing_separator(p));
        } else if (!vx::write_buffer(p, vx::Buffer(bytes.begin(), bytes.end()), true,
                                     vx::MoveMethod::begin, 0)) {
            std::abort();
        }
    }
}

void read_into(Tree& tree, const std::string& root, const std::string& rel) {
    vx::fs::DirectoryReader reader;
    if (!reader.open(vx::path::join(root, native(rel)))) return;
    vx::fs::DirEntry e;
    while (reader.next(e) == vx::fs::DirectoryReader::Next::entry) {
        if (e.name == "." || e.name == "..") continue;
        if (e.is_directory()) {
            tree[rel + e.name + "/"] = "";
            read_into(tree, root, rel + e.name + "/");
        } else {
            tree[rel + e.name] = read(vx::path::join(root, native(rel + e.name)));
        }
    }
}

Tree tree_of(const std::string& folder) {
    Tree t;
    read_into(t, folder, "");
    return t;
}

// Answers from the input's answer bytes; remembers which existing files the user let go.
class Answers : public vx::WorkerContext {
public:
    Answers(const std::uint8_t* bits, std::string target) : target_(std::move(target)) {
        for (int i = 0; i < 4; ++i) bits_ = (bits_ << 8) | bits[i];
    }
    vx::Answer ask(const vx::Message& m) override {
        if ((m.type & 0xF) == vx::mb::kOk) return vx::Answer::ok;
        return (next() & 1) ? vx::Answer::yes : vx::Answer::no;
    }
    vx::YesToAll ask_yes_to_all(const std::string& text, const std::string&) override {
        const unsigned a = next();
        if (a == 0) return vx::YesToAll::no;
        // "File '<target>' already exists!...": the user lets that file go, or all later ones.
        const std::size_t start = text.find('\'') + 1;
        allowed.insert(text.substr(start, text.find('\'', start) - start));
        if (a == 2) {
            all = true;
            return vx::YesToAll::yes_to_all;
        }
        return vx::YesToAll::yes;
    }
    bool may_change(const std::string& path) const { return all || allowed.count(path); }

    std::set<std::string> allowed;
    bool all = false;

protected:
    void show_text(const std::string&) override {}
    void show_position(int) override {}

private:
    unsigned next() {
        // A user who says Yes to "Try again?" for ever keeps a run going for ever: not here.
        if (++asked_ > 32) return 0;
        const unsigned a = bits_ & 3;
        bits_ = (bits_ >> 2) | (bits_ << 30);
        return a;
    }
    std::string target_;
    std::uint32_t bits_ = 0;
    int asked_ = 0;
};

vx::Buffer sealed_container(State& s, const std::string& raw_text) {
    std::string text = raw_text;
    for (std::size_t k = 0; k < s.check_values.size(); ++k) {
        const std::string mark = "#" + std::to_string(k);
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
            text.replace(at, mark.size(), s.check_values[k]);
        }
    }
    vx::Buffer out;
    vx::assemble_container(s.engine, s.layer, kKey, false, s.blocks, "0001" + text, out);
    return out;
}

void check_no_temporaries(const std::string& folder) {
    vx::fs::DirectoryReader reader;
    if (!reader.open(folder)) return;
    vx::fs::DirEntry e;
    while (reader.next(e) == vx::fs::DirectoryReader::Next::entry) {
        if (e.name == "." || e.name == "..") continue;
        if (vx::temporary_owner(e.name)) std::abort();  // a file in the making was left
        if (e.is_directory()) check_no_temporaries(vx::path::join(folder, e.name));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    State& s = state();
    const std::string rest(reinterpret_cast<const char*>(data + 5), size - 5);
    const vx::Buffer bytes =
        (data[0] & 1) ? sealed_container(s, rest) : vx::Buffer(rest.begin(), rest.end());

    remove_tree(s.target);
    remove_tree(s.outside);
    make(s.target, kTarget);
    make(s.outside, kOutside);
    if (!vx::write_buffer(s.container, bytes, true, vx::MoveMethod::begin, 0)) std::abort();

    const std::string td = vx::path::add_trailing_separator(s.target);
    Answers answers(data + 1, td);
    vx::RunOwner owner;
    owner.engine = &s.engine;
    vx::ProgressDecrypting job;
    job.owner = &owner;
    job.container = s.container;
    job.target = s.target;
    job.key = kKey;
    vx::decrypting_run(answers, job);

    // Beside the target folder: nothing new, nothing changed.
    if (tree_of(s.outside) != kOutside) std::abort();
    const Tree base = tree_of(s.base);
    for (const auto& [rel, content] : base) {
        const bool known =
            rel == "c.vx" || rel.rfind("target/", 0) == 0 || rel.rfind("outside/", 0) == 0;
        if (!known) std::abort();
    }
    if (read(s.container) != std::string(bytes.begin(), bytes.end())) std::abort();
    // In it: every file that was there is as it was, unless the user let it go.
    const Tree now = tree_of(s.target);
    for (const auto& [rel, content] : kTarget) {
        if (rel.back() == '/') continue;
        auto it = now.find(rel);
        const bool unchanged = it != now.end() && it->second == content;
        if (!unchanged && !answers.may_change(td + native(rel))) std::abort();
    }
    check_no_temporaries(s.target);
    return 0;
}
