#pragma once
// Restores the blocks of a container one ahead of the decrypting run: while the run writes a
// block, a second thread reads the next one from the container, decrypts it, applies the key layer
// and compares its check value. Only that pure work on the container happens there; whatever touches
// the target folder or asks the user (unzipping included) stays with the run, in the run's order.
// The engine is used by one thread at a time: the fetcher's thread while a fetch is under way, the
// run's otherwise.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "crypt/container.h"

namespace vx {

class BlockFetcher {
public:
    using Restore = ContainerReader::Restore;

    explicit BlockFetcher(const ContainerReader& reader) : reader_(reader) {}
    ~BlockFetcher();
    BlockFetcher(const BlockFetcher&) = delete;
    BlockFetcher& operator=(const BlockFetcher&) = delete;

    // Starts restoring the block of entry 'index' on the second thread; any fetch still under way
    // is waited for first. A compressed block is left to take(), which unzips it on the caller's
    // thread; where no thread can be started, nothing happens and take() does the work itself.
    void start(std::size_t index);
    // Entry 'index''s restored payload: the fetched one when start() was called for this index,
    // else restored on the calling thread now.
    Restore take(std::size_t index, Buffer& payload, const ContainerReader::Unzip& unzip);
    // Waits until no fetch is under way, so that the caller may use the engine.
    void wait_idle();

private:
    void loop();

    const ContainerReader& reader_;
    std::thread thread_;
    bool thread_failed_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;  // a fetch was handed over and its result not taken
    bool busy_ = false;     // the thread works on it
    bool quit_ = false;
    std::size_t index_ = 0;
    Restore result_ = Restore::ok;
    std::string cause_;  // why the fetch failed, noted on the fetcher's thread
    Buffer buffer_;  // the thread's payload, swapped with the caller's on take()
};

}  // namespace vx
