// The real engine library, called only through its exported protocol.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstring>
#include <memory>
#include <vector>

#include "crypt/engine.h"
#include "engine_support.h"
#include "platform/fs.h"
#include "platform/library.h"
#include "platform/path.h"
#include "temp_dir.h"

namespace vx {
namespace {

struct Protocol {
    Library lib;
    void (*sdk)() = nullptr;
    void (*rcp)() = nullptr;
    void (*rdcp)() = nullptr;
    void (*rcsm)() = nullptr;
    std::uint8_t* ork = nullptr;
    std::uintptr_t* db = nullptr;
    std::uint32_t* dbl = nullptr;
    std::uintptr_t* omm = nullptr;
    std::uint32_t* nbm = nullptr;
    std::uint32_t* fk = nullptr;
    std::uint32_t* sk = nullptr;
    std::int32_t* csm = nullptr;
    std::uint32_t* err = nullptr;

    bool load(const std::string& folder) {
        if (!lib.load(folder, CipherEngine::library_file_name())) return false;
        auto proc = [this](const char* name) { return lib.function<void (*)()>(name); };
        sdk = proc("_SDK_");
        rcp = proc("_RCP_");
        rdcp = proc("_RDCP_");
        rcsm = proc("_RCSM_");
        ork = lib.variable<std::uint8_t>("_ORK_");
        db = lib.variable<std::uintptr_t>("_DB_");
        dbl = lib.variable<std::uint32_t>("_DBL_");
        omm = lib.variable<std::uintptr_t>("_OMM_");
        nbm = lib.variable<std::uint32_t>("_NBM_");
        fk = lib.variable<std::uint32_t>("_FK_");
        sk = lib.variable<std::uint32_t>("_SK_");
        csm = lib.variable<std::int32_t>("_CSM_");
        err = lib.variable<std::uint32_t>("_ERR_");
        return sdk && rcp && rdcp && rcsm && ork && db && dbl && omm && nbm && fk && sk && csm &&
               err;
    }

    void set_key(const char* key) {
        std::memcpy(ork, key, 8);
        sdk();
    }
    void run(void (*proc)(), std::uint8_t* data, std::size_t size) {
        *db = reinterpret_cast<std::uintptr_t>(data);
        *dbl = static_cast<std::uint32_t>(size / 8);
        proc();
    }
    void run(void (*proc)(), Buffer& b) { run(proc, b.data(), b.size()); }
    std::int32_t check_value(const std::uint8_t* data, std::size_t size) {
        *omm = reinterpret_cast<std::uintptr_t>(data);
        *nbm = static_cast<std::uint32_t>(size / 4);
        *fk = 613;
        *sk = 2951;
        rcsm();
        return *csm;
    }
    std::int32_t check_value(const Buffer& b) { return check_value(b.data(), b.size()); }
};

// Every container depends on these values.
TEST(Protocol, KnownAnswers) {
    Protocol p;
    ASSERT_TRUE(p.load(fs::program_directory()));
    p.set_key("12345678");
    EXPECT_EQ(*p.err, 0u);

    struct Case {
        std::size_t size;
        const char* crypted;
    } cases[] = {
        {8, "b6339fa896014e91"},
        {16, "6b60348f99b39acf5508c7f4f86313dd"},
        {24, "7b3a0e713dbc34a2da4cc277795d50c10035939ac417356e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Buffer b(c.size, 0);
        p.run(p.rcp, b);
        EXPECT_EQ(test::hex(b), c.crypted);
        p.run(p.rdcp, b);
        EXPECT_EQ(b, Buffer(c.size, 0));
    }
    EXPECT_EQ(*p.err, 0u);

    EXPECT_EQ(p.check_value(Buffer()), -1101636134);
    EXPECT_EQ(p.check_value(test::bytes_of("abcd")), 1229267531);
}

// Copies the library, and the libraries it brings along on Windows, into 'dir'.
void copy_engine(const test::TempDir& dir) {
    const std::string names[] = {CipherEngine::library_file_name(), "libgcrypt-20.dll",
                                 "libgpg-error-0.dll"};
    for (const auto& name : names) {
        std::string from = path::join(fs::program_directory(), name);
        if (fs::exists(from)) test::write_file(dir / name, test::read_file(from));
    }
}

// A copy of the library in a folder of its own is a fresh instance that has never seen a key.
TEST(Protocol, FailsClosedWithoutAKey) {
    test::TempDir dir;
    copy_engine(dir);
    Protocol p;
    ASSERT_TRUE(p.load(dir.path()));
    EXPECT_NE(*p.err, 0u);

    for (std::size_t size : {8, 16, 40}) {
        SCOPED_TRACE(size);
        for (auto proc : {p.rcp, p.rdcp}) {
            *p.err = 0;
            Buffer b = test::sample(size, 7);
            p.run(proc, b);
            EXPECT_EQ(b, Buffer(size, 0));
            EXPECT_NE(*p.err, 0u);
        }
    }
    // The check value needs no key.
    EXPECT_EQ(p.check_value(test::bytes_of("abcd")), 1229267531);
}

// Two copies of the engine in one process share the crypto library they link. The first one made
// it ready; the second goes on deriving keys and crypting once the first is unloaded.
TEST(Protocol, ACopyOutlivesTheCopyThatCameFirst) {
    auto first = std::make_unique<Protocol>();
    ASSERT_TRUE(first->load(fs::program_directory()));
    first->set_key("12345678");
    ASSERT_EQ(*first->err, 0u);
    test::TempDir dir;
    copy_engine(dir);
    Protocol second;
    ASSERT_TRUE(second.load(dir.path()));
    first.reset();
    second.set_key("23456789");
    EXPECT_EQ(*second.err, 0u);
    const Buffer plain = test::sample(40, 7);
    Buffer b = plain;
    second.run(second.rcp, b);
    EXPECT_NE(b, plain);
    second.run(second.rdcp, b);
    EXPECT_EQ(b, plain);
}

#ifdef _WIN32

// A buffer at the top of the address space: above 2 GiB in the 32-bit program, which is
// large-address-aware, and above 4 GiB in the 64-bit one. Its address needs every bit of the
// pointer-sized words, the top one included.
TEST(Protocol, BufferAtTheTopOfTheAddressSpace) {
    Protocol p;
    ASSERT_TRUE(p.load(fs::program_directory()));
    p.set_key("12345678");
    ASSERT_EQ(*p.err, 0u);

    constexpr std::size_t kSize = 65536;
    auto* top = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, kSize, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE));
    ASSERT_TRUE(top);
    const std::uint64_t above = sizeof(void*) == 4 ? 0x80000000ull : 0x100000000ull;
    EXPECT_GE(reinterpret_cast<std::uintptr_t>(top), above);

    std::uint8_t* data = top + kSize - 24;
    std::memset(data, 0, 24);
    p.run(p.rcp, data, 24);
    EXPECT_EQ(test::hex(data, 24), "7b3a0e713dbc34a2da4cc277795d50c10035939ac417356e");
    p.run(p.rdcp, data, 24);
    EXPECT_EQ(Buffer(data, data + 24), Buffer(24, 0));
    std::memcpy(data, "abcd", 4);
    EXPECT_EQ(p.check_value(data, 4), 1229267531);
    EXPECT_EQ(*p.err, 0u);
    VirtualFree(top, 0, MEM_RELEASE);
}

// Holds every free piece of the address space of 16 MiB or more but one hole of 'hole' bytes, so
// that nothing larger than 16 MiB fits anywhere else; gives it all back when it goes.
class CrowdedAddressSpace {
public:
    explicit CrowdedAddressSpace(std::size_t hole) {
        void* kept = VirtualAlloc(nullptr, hole, MEM_RESERVE, PAGE_NOACCESS);
        if (!kept) return;
        for (std::size_t piece : {std::size_t(64) << 20, std::size_t(16) << 20}) {
            while (void* p = VirtualAlloc(nullptr, piece, MEM_RESERVE, PAGE_NOACCESS))
                held_.push_back(p);
        }
        VirtualFree(kept, 0, MEM_RELEASE);
        ok_ = true;
    }
    ~CrowdedAddressSpace() {
        for (void* p : held_) VirtualFree(p, 0, MEM_RELEASE);
    }
    bool ok() const { return ok_; }

private:
    std::vector<void*> held_;
    bool ok_ = false;
};

// The key derivation's 256 MiB work area in a 32-bit process, where address space runs short: with
// room for one work area and no more, key after key is prepared. The area must come in one piece
// and be given back after each derivation, or the next key would find no room for its own.
TEST(Protocol, KeyAfterKeyWithRoomForOneWorkArea) {
    if (sizeof(void*) != 4) GTEST_SKIP() << "a 64-bit process does not run short of address space";
    Protocol p;
    ASSERT_TRUE(p.load(fs::program_directory()));

    constexpr std::size_t kWorkArea = std::size_t(256) << 20;
    CrowdedAddressSpace crowd(kWorkArea + (std::size_t(128) << 20));
    ASSERT_TRUE(crowd.ok()) << "no 384 MiB in one piece to begin with";
    void* first = VirtualAlloc(nullptr, kWorkArea, MEM_RESERVE, PAGE_NOACCESS);
    void* second = VirtualAlloc(nullptr, kWorkArea, MEM_RESERVE, PAGE_NOACCESS);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second) << "room for two work areas: the test would show nothing";
    for (void* area : {first, second})
        if (area) VirtualFree(area, 0, MEM_RELEASE);

    for (const char* key : {"11111111", "12345678"}) {
        SCOPED_TRACE(key);
        p.set_key(key);
        EXPECT_EQ(*p.err, 0u);
    }
    Buffer b(8, 0);
    p.run(p.rcp, b);
    EXPECT_EQ(test::hex(b), "b6339fa896014e91");
}

#endif

}  // namespace
}  // namespace vx
