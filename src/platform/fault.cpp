/*
 * Keeps one process-wide fault plan, guarded by a mutex, that the file operations consult. A Scope
 * installs the plan and resets the per-operation counters, the struck flag and the byte total; its
 * destructor withdraws the plan. The atomic flag lets every query return at once when no Scope is
 * active. Each query checks the flag again under the lock, because a Scope may have ended in
 * between.
 */
#include "platform/fault.h"

#include "platform/error.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vx::fault {

namespace {

struct State {
    std::mutex mutex;
    Plan plan;
    // One counter per Op, indexed by the enumerator's value.
    std::size_t counts[5] = {};
    bool struck = false;
    std::uint64_t written = 0;
};

std::atomic<bool> g_active{false};

State& state() {
    static State s;
    return s;
}

std::size_t index_of(Op op) { return static_cast<std::size_t>(op); }

}  // namespace

Scope::Scope(const Plan& plan) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.plan = plan;
    std::fill(std::begin(s.counts), std::end(s.counts), 0);
    s.struck = false;
    s.written = 0;
    g_active.store(true);
}

Scope::~Scope() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    g_active.store(false);
    s.plan = Plan();
}

std::size_t Scope::count(Op op) const {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.counts[index_of(op)];
}

std::uint64_t Scope::written() const {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.written;
}

bool Scope::struck() const {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.struck;
}

bool fails(Op op) {
    if (!g_active.load()) return false;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!g_active.load()) return false;
    // The first call of a kind makes its count 1, so an nth of 0 never strikes.
    std::size_t n = ++s.counts[index_of(op)];
    if (s.plan.op == op && n == s.plan.nth) {
        s.struck = true;
        error::note("Input/output error");
        return true;
    }
    return false;
}

std::size_t room(std::size_t n) {
    if (!g_active.load()) return n;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!g_active.load()) return n;
    // With space 100, a 60-byte write returns 60 and leaves 40. The next 60-byte write returns 40,
    // leaves 0 and marks the plan struck. The maximum value means no limit and is never reduced.
    if (s.plan.space >= n) {
        if (s.plan.space != std::numeric_limits<std::uint64_t>::max()) s.plan.space -= n;
        s.written += n;
        return n;
    }
    std::size_t fits = static_cast<std::size_t>(s.plan.space);
    s.plan.space = 0;
    s.struck = true;
    s.written += fits;
    return fits;
}

bool no_links() {
    if (!g_active.load()) return false;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return g_active.load() && s.plan.no_links;
}

}  // namespace vx::fault
