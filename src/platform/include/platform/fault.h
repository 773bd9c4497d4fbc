#pragma once
// A seam under the file operations, for tests that make the system fail on purpose: the Nth open,
// read, write, rename or delete fails, the disk fills up after so many bytes, or the file system
// cannot make hard links or refuse a rename over an existing name. Every file operation of the
// platform layer asks it first. Nothing is planned unless a test sets a plan, and then only for
// the life of its Scope; a process that never sets one pays one atomic read per operation.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace vx::fault {

enum class Op { open, read, write, rename, remove };

struct Plan {
    // The operation that fails, and which one of its kind (1 = the first after the plan was set).
    std::optional<Op> op;
    std::size_t nth = 0;
    // Bytes that may still be written before every write fails as on a full disk. A write that
    // does not fit writes what fits, then fails.
    std::uint64_t space = std::numeric_limits<std::uint64_t>::max();
    // A file system such as FAT: no hard links, and no rename that refuses an existing name.
    bool no_links = false;
};

// Sets a plan for its lifetime; one at a time.
class Scope {
public:
    explicit Scope(const Plan& plan);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // How many operations of a kind were asked for since the plan was set, and whether the planned
    // failure has happened.
    std::size_t count(Op op) const;
    bool struck() const;
    // Bytes written since the plan was set.
    std::uint64_t written() const;
};

// Asked by the file operations. True when this one must fail.
bool fails(Op op);
// How many of 'n' bytes a write may write before the disk is full.
std::size_t room(std::size_t n);
// Whether the file system is to be taken as one without hard links.
bool no_links();

}  // namespace vx::fault
