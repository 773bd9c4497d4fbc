#pragma once
// Restores the blocks of a container ahead of the decrypting run, on a few threads (one a core):
// while the run writes a block, they read the next ones from the container, decrypt them, apply
// the key layer, unzip them when that needs no question (in memory), and compare their check
// values. Only that pure work on the container happens there; whatever touches the target folder
// or asks the user (unzipping through the external archiver included) stays with the run, in its
// order. The engine takes one call at a time, whichever thread makes it.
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

    // 'here': how the threads unzip (one that asks nothing); none: compressed blocks are left to
    // take(). 'threads': 0 for one a core, at most four.
    explicit BlockFetcher(const ContainerReader& reader,
                          ContainerReader::Unzip here = ContainerReader::Unzip(),
                          unsigned threads = 0);
    // How many blocks are worth asking for ahead of the one in hand.
    std::size_t depth() const { return queue_.threads(); }
    // Asks for entry 'index''s block to be restored ahead. A block asked for already, or a
    // compressed one the threads cannot unzip, is passed over.
    void start(std::size_t index);
    // How many blocks from entry 'index' on are asked for and not yet taken.
    std::size_t asked_from(std::size_t index);
    // Entry 'index''s restored payload: the one fetched when it was asked for, else restored on
    // the calling thread now. Blocks asked for before 'index' and never taken are forgotten.
    Restore take(std::size_t index, Buffer& payload, const ContainerReader::Unzip& unzip);
    // Waits until no block is being restored, and forgets those not taken.
    void wait_idle();

private:
    struct Job {
        std::size_t index = 0;
        bool started = false;
        bool done = false;
        Restore result = Restore::ok;
        std::string cause;  // why it failed, noted on the thread that restored it
        Buffer payload;
    };
    void restore(Job& job);
    // Drops the jobs before 'index'; waits for those under way.
    void forget_before(std::size_t index, std::unique_lock<std::mutex>& lock);

    const ContainerReader& reader_;
    const ContainerReader::Unzip here_;
    std::vector<Buffer> spare_;  // payload buffers back from taken jobs, for the next ones
    JobQueue<Job> queue_;        // last: its threads end before the rest goes
};

}  // namespace vx
