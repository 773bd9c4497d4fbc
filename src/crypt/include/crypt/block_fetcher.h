#pragma once
// Restores the blocks of a container ahead of the decrypting run, on a few threads (one a core):
// while the run writes a block, they read the next ones from the container, decrypt them, apply
// the key layer, unzip them when that needs no question (in memory), and compare their check
// values. Only that pure work on the container happens there; whatever touches the target folder
// or asks the user (unzipping through the external archiver included) stays with the run, in its
// order. The engine takes one call at a time, whichever thread makes it.
//
// A job is one large block, or a run of small ones restored one after another on one thread into
// one buffer: a hand-over for every small file would cost more than restoring it.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "crypt/container.h"
#include "crypt/job_queue.h"

namespace vx {

class BlockFetcher {
public:
    using Restore = ContainerReader::Restore;

    // A run of small blocks stops restoring once it holds this many plain bytes; the rest of it is
    // restored by the taker.
    static constexpr std::size_t kRunBytes = std::size_t(4) << 20;

    // 'here': how the threads unzip (one that asks nothing); none: compressed blocks are left to
    // take(). 'threads': 0 for one a core, at most four.
    explicit BlockFetcher(const ContainerReader& reader,
                          ContainerReader::Unzip here = ContainerReader::Unzip(),
                          unsigned threads = 0);
    // How many jobs are worth asking for ahead of the one in hand.
    std::size_t depth() const { return queue_.threads(); }
    // Asks for the blocks of entries 'first' to 'last' (excluded) to be restored ahead, in one
    // job. A job starting at 'first' asked for already is passed over, and so is a compressed
    // block the threads cannot unzip (it is restored by the taker).
    void start(std::size_t first, std::size_t last);
    void start(std::size_t index) { start(index, index + 1); }
    // How many jobs starting at entry 'index' or later are asked for and not yet taken.
    std::size_t asked_from(std::size_t index);
    // Entry 'index''s restored payload: the one fetched when it was asked for, else restored on
    // the calling thread now. Jobs that end before 'index' and were never taken are forgotten.
    Restore take(std::size_t index, Buffer& payload, const ContainerReader::Unzip& unzip);
    // Waits until no block is being restored, and forgets those not taken.
    void wait_idle();

private:
    // One entry of a job. 'elsewhere' until restored: such an entry is left to the taker.
    struct Part {
        Restore result = Restore::elsewhere;
        std::string cause;  // why it failed, noted on the thread that restored it
        std::size_t offset = 0, size = 0;
    };
    struct Job {
        std::size_t first = 0, last = 0;
        bool started = false;
        bool done = false;
        std::vector<Part> parts;
        Buffer payload;  // the parts' plain bytes, one after another
    };
    void restore(Job& job);
    // A compressed block the threads cannot unzip: only the taker's archiver can.
    bool left_to_taker(const Entry& e) const { return e.compressed && !here_; }
    // Drops the jobs that end before 'index'; waits for those under way.
    void forget_before(std::size_t index, std::unique_lock<std::mutex>& lock);

    const ContainerReader& reader_;
    const ContainerReader::Unzip here_;
    std::vector<Buffer> spare_;  // payload buffers back from taken jobs, for the next ones
    JobQueue<Job> queue_;        // last: its threads end before the rest goes
};

}  // namespace vx
