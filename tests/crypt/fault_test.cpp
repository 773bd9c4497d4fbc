// The runs under faults: every file operation that a clean run performs fails in turn, and the
// disk fills up at points along the bytes a clean run writes. After each run, whatever it said:
// the old container is whole or replaced by a whole new one, no source is gone unless a whole
// new container holds it, every file that was in the target folder is untouched or replaced by
// its whole new version, and nothing is left under a temporary name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "crypt/container.h"
#include "platform/fault.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "run_support.h"

namespace vx {
namespace {

using test::Tree;

const Tree& sources() {
    static const Tree tree = {{"d/", ""},
                              {"d/a.txt", test::noise(100, 31)},
                              {"d/empty", ""},
                              {"d/sub/", ""},
                              {"d/sub/c.txt", test::text_bytes(3000)},
                              {"d/big", test::noise(kBlockSize + 10, 32)}};
    return tree;
}

const char* name_of(fault::Op op) {
    switch (op) {
        case fault::Op::open: return "open";
        case fault::Op::read: return "read";
        case fault::Op::write: return "write";
        case fault::Op::rename: return "rename";
        case fault::Op::remove: return "delete";
    }
    return "?";
}

std::string describe(const fault::Plan& p) {
    if (p.op) return "the " + std::to_string(p.nth) + ". " + name_of(*p.op) + " fails";
    return "the disk is full after " + std::to_string(p.space) + " bytes";
}

// The faults worth trying on a run: each operation of each kind that a clean run performs, and a
// full disk at the start, at the end and at points in between.
std::vector<fault::Plan> sweep(const std::function<void()>& prepare,
                               const std::function<void()>& clean_run) {
    prepare();
    std::vector<fault::Plan> plans;
    fault::Scope counting{fault::Plan{}};
    clean_run();
    for (fault::Op op : {fault::Op::open, fault::Op::read, fault::Op::write, fault::Op::rename,
                         fault::Op::remove}) {
        for (std::size_t n = 1; n <= counting.count(op); ++n) plans.push_back({op, n});
    }
    const std::uint64_t total = counting.written();
    for (std::uint64_t space : {std::uint64_t{0}, std::uint64_t{11}, total / 5, total / 2,
                                total - total / 5, total - 1}) {
        if (space < total) plans.push_back({std::nullopt, 0, space});
    }
    return plans;
}

// Runs 'run' once under every plan, each time on what 'prepare' makes, and has 'check' look at
// what is left.
void under_each(const std::vector<fault::Plan>& plans, const std::function<void()>& prepare,
                const std::function<void(test::ScriptedContext&)>& run,
                const std::function<void()>& check) {
    for (const auto& plan : plans) {
        SCOPED_TRACE(describe(plan));
        prepare();
        test::ScriptedContext c;
        {
            fault::Scope faults(plan);
            run(c);
            EXPECT_TRUE(faults.struck());
        }
        check();
    }
}

class UnderFaults : public ::testing::Test {
protected:
    test::TempDir dir;
    test::FakeServices services;
    RunOwner owner = test::make_owner(services);
    Problems problems_;

    std::string src(const std::string& rel = "") const { return dir / path::join("src", rel); }
    std::string out(const std::string& rel = "") const { return dir / path::join("out", rel); }
    std::string container() const { return dir / "c.vx"; }

    // Whether 'file' is a whole container of the sources.
    bool holds_the_sources(const std::string& file) {
        test::TempDir check;
        test::ScriptedContext c;
        test::decrypt(owner, c, file, check.path());
        return owner.decrypting_failed == 0 && test::read_tree(check.path()) == sources();
    }

    void no_temporaries_under(const std::string& folder) {
        EXPECT_EQ(test::temporaries(folder), std::vector<std::string>{}) << folder;
        fs::DirectoryReader reader;
        if (!reader.open(folder)) return;
        fs::DirEntry e;
        std::vector<std::string> folders;
        while (reader.next(e) == fs::DirectoryReader::Next::entry) {
            if (e.is_directory() && e.name != "." && e.name != "..") folders.push_back(e.name);
        }
        for (const auto& f : folders) no_temporaries_under(path::join(folder, f));
    }
};

TEST_F(UnderFaults, CryptingKeepsTheOldContainerOrPutsAWholeNewOneInItsPlace) {
    // The old container: of other files.
    test::make_tree(dir.path(), {{"old/", ""}, {"old/x", "x"}});
    {
        test::ScriptedContext c;
        test::crypt(owner, c, {dir / "old"}, container());
    }
    const std::string old = test::read_file(container());

    // Plain, and zipped in memory (blocks zipped on worker threads while the run reads on).
    const struct {
        bool delete_sources, zip;
    } modes[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto [delete_sources, zip] : modes) {
        SCOPED_TRACE(std::string(delete_sources ? "Crypt && Delete" : "Crypt") +
                     (zip ? ", zipped" : ""));
        owner.archiver = &Archiver::in_memory();
        auto prepare = [&] {
            test::remove_tree(src());
            ASSERT_TRUE(fs::create_directory(src()));
            test::make_tree(src(), sources());
            test::write_file(container(), old);
        };
        auto run = [&](test::ScriptedContext& c) {
            c.default_answer = Answer::yes;
            owner.file_list.clear();
            add_path(owner.file_list, c, src("d"), true, problems_);
            owner.crypting_failed = 0;
            ProgressCrypting job;
            job.owner = &owner;
            job.key = test::kKey;
            job.target = container();
            job.delete_sources = delete_sources ? 1 : 0;
            job.zipping = zip ? 1 : 0;
            crypting_run(c, job);
        };
        const auto plans = sweep(prepare, [&] {
            test::ScriptedContext c;
            run(c);
            ASSERT_EQ(owner.crypting_failed, 0u);
        });
        under_each(plans, prepare, run, [&] {
            const bool replaced = test::read_file(container()) != old;
            if (replaced || owner.crypting_failed == 0) {
                EXPECT_TRUE(holds_the_sources(container()));
            }
            if (fs::exists(src("d"))) {
                EXPECT_EQ(test::read_tree(src()), sources());
            } else {
                EXPECT_TRUE(replaced) << "the sources went without a new container";
            }
            no_temporaries_under(dir.path());
        });
    }
}

TEST_F(UnderFaults, DecryptingKeepsEveryOldFileOrPutsAWholeNewOneInItsPlace) {
    {
        ASSERT_TRUE(fs::create_directory(src()));
        test::make_tree(src(), sources());
        test::ScriptedContext c;
        test::crypt(owner, c, {src("d")}, container());
        ASSERT_EQ(owner.crypting_failed, 0u);
    }
    const std::string bytes = test::read_file(container());
    const Tree old = {{"d/", ""},
                      {"d/a.txt", "old a"},
                      {"d/sub/", ""},
                      {"d/sub/c.txt", "old c"},
                      {"d/big", "old big"}};

    for (bool delete_container : {false, true}) {
        SCOPED_TRACE(delete_container ? "Decrypt && Delete" : "Decrypt");
        auto prepare = [&] {
            test::remove_tree(out());
            ASSERT_TRUE(fs::create_directory(out()));
            test::make_tree(out(), old);
            test::write_file(container(), bytes);
            services.trashed.clear();
        };
        auto run = [&](test::ScriptedContext& c) {
            c.default_answer = Answer::yes;
            c.default_yes_to_all = YesToAll::yes;
            test::decrypt(owner, c, container(), out(), delete_container);
        };
        const auto plans = sweep(prepare, [&] {
            test::ScriptedContext c;
            run(c);
            ASSERT_EQ(owner.decrypting_failed, 0u);
        });
        under_each(plans, prepare, run, [&] {
            const Tree got = test::read_tree(out());
            for (const auto& [name, content] : got) {
                const bool was_old = old.count(name) && content == old.at(name);
                EXPECT_TRUE(was_old || content == sources().at(name)) << name;
            }
            for (const auto& [name, content] : old) EXPECT_TRUE(got.count(name)) << name;
            if (owner.decrypting_failed == 0) {
                EXPECT_EQ(got, sources());
            }
            if (fs::exists(container())) {
                EXPECT_TRUE(test::read_file(container()) == bytes);
            } else {
                EXPECT_TRUE(delete_container && owner.decrypting_failed == 0);
            }
            no_temporaries_under(out());
        });
    }
}

}  // namespace
}  // namespace vx
