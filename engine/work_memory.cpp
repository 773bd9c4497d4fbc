#include "work_memory.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__linux__)
#include <sys/mman.h>
#define VALID_OWN_PAGES
#endif

namespace valid::work_memory {
namespace {

#ifdef VALID_OWN_PAGES
// The areas handed out with pages of their own: a few at most at any time (one derivation's).
struct Area {
    void* p = nullptr;
    std::size_t n = 0;
};
constexpr std::size_t kAreas = 8;
Area areas[kAreas];
std::mutex areas_mutex;

void* map_area(std::size_t n) {
    std::lock_guard<std::mutex> lock(areas_mutex);
    Area* slot = std::find_if(areas, areas + kAreas, [](const Area& a) { return !a.p; });
    if (slot == areas + kAreas) return nullptr;
    void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    ::madvise(p, n, MADV_HUGEPAGE);  // a wish: without huge pages it works all the same
#endif
    *slot = Area{p, n};
    return p;
}

// The size of the area at 'p', or 0 when 'p' came from malloc.
std::size_t area_size(const void* p) {
    std::lock_guard<std::mutex> lock(areas_mutex);
    for (const Area& a : areas) {
        if (a.p == p) return a.n;
    }
    return 0;
}

bool unmap_area(void* p) {
    std::lock_guard<std::mutex> lock(areas_mutex);
    for (Area& a : areas) {
        if (a.p != p) continue;
        ::munmap(a.p, a.n);  // the kernel clears the pages before anyone else gets them
        a = Area{};
        return true;
    }
    return false;
}

// The engine has no locked memory (see init_crypto): what libgcrypt calls secure is the same.
int is_secure(const void*) { return 0; }

// When this copy of the engine is unloaded while libgcrypt stays (another copy or the host program
// holds it), libgcrypt goes back to its own allocation rather than call code that is gone. Its
// own functions are malloc's too, and no area is out between two calls of the engine.
struct Installed {
    bool on = false;
    ~Installed() {
        if (on) gcry_set_allocation_handler(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
} installed;
#else
void* map_area(std::size_t) { return nullptr; }
std::size_t area_size(const void*) { return 0; }
bool unmap_area(void*) { return false; }
#endif

}  // namespace

void* allocate(std::size_t n) {
    if (n >= kLarge) {
        if (void* p = map_area(n)) return p;
    }
    return std::malloc(n);
}

void* reallocate(void* p, std::size_t n) {
    const std::size_t old = p ? area_size(p) : 0;
    if (old == 0) return std::realloc(p, n);
    void* q = allocate(n);
    if (!q) return nullptr;  // the old area stays, as realloc leaves it
    std::memcpy(q, p, std::min(old, n));
    release(p);
    return q;
}

void release(void* p) {
    if (p && !unmap_area(p)) std::free(p);
}

void install() {
#ifdef VALID_OWN_PAGES
    gcry_set_allocation_handler(&allocate, &allocate, &is_secure, &reallocate, &release);
    installed.on = true;
#endif  // elsewhere libgcrypt's own allocation is all there is to have
}

}  // namespace valid::work_memory
