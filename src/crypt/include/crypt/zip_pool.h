#pragma once
// Zips blocks in memory on a few worker threads (one a core) while the crypting run reads the
// next ones. Blocks come out in the order they went in, and at most a few are in hand at once,
// so memory stays bounded whatever the input. The workers only zip (zip::make): reading, check
// values, sealing, writing and every message stay with the run, in its order.
#include <cstddef>

#include "crypt/job_queue.h"
#include "platform/buffer.h"

namespace vx {

class ZipPool {
public:
    // 'threads' workers (0: one a core, at most four).
    explicit ZipPool(unsigned threads = 0);

    // Blocks in hand (handed over and not yet taken) beyond which the run should take one
    // before it reads another: a block for every worker, and one more being read.
    std::size_t depth() const { return queue_.threads() + 1; }
    std::size_t in_hand();

    // Hands over a block's plain bytes to be zipped. Where no worker could be started, it is
    // zipped right here.
    void submit(Buffer plain);
    // The oldest block handed over: its plain bytes back, and its archive. False when the archive
    // could not be made (memory ran out) or nothing is in hand.
    bool take(Buffer& plain, Buffer& archive);

private:
    struct Job {
        Buffer plain;
        Buffer archive;
        bool started = false;
        bool done = false;
        bool ok = false;
    };
    static void zip(Job& job);

    JobQueue<Job> queue_;
};

}  // namespace vx
