#include "crypt/block_fetcher.h"

#include <system_error>

#include "platform/error.h"

namespace vx {

BlockFetcher::~BlockFetcher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BlockFetcher::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || busy_; });
        if (quit_) return;
        const std::size_t index = index_;
        lock.unlock();
        Restore r = reader_.restore(index, buffer_);
        const std::string cause = r == Restore::ok ? std::string() : error::last();
        lock.lock();
        result_ = r;
        cause_ = cause;
        busy_ = false;
        changed_.notify_all();
    }
}

void BlockFetcher::wait_idle() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
}

void BlockFetcher::start(std::size_t index) {
    if (thread_failed_ || reader_.entries()[index].compressed) return;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { loop(); });
        } catch (const std::system_error&) {
            thread_failed_ = true;
            return;
        }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    index_ = index;
    pending_ = true;
    busy_ = true;
    changed_.notify_all();
}

BlockFetcher::Restore BlockFetcher::take(std::size_t index, Buffer& payload,
                                         const ContainerReader::Unzip& unzip) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        const bool fetched = pending_ && index_ == index;
        pending_ = false;
        if (fetched) {
            payload.swap(buffer_);  // the caller's old buffer serves the next fetch
            // Why it failed was noted on the fetcher's thread: the caller asks on its own.
            if (result_ != Restore::ok) error::note(cause_);
            return result_;
        }
    }
    return reader_.restore(index, payload, unzip);
}

}  // namespace vx
