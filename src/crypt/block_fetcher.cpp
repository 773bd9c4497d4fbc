#include "crypt/block_fetcher.h"

#include <algorithm>

#include "platform/error.h"

namespace vx {

BlockFetcher::BlockFetcher(const ContainerReader& reader, ContainerReader::Unzip here,
                           unsigned threads)
    : reader_(reader),
      here_(std::move(here)),
      queue_([this](Job& job) { restore(job); }, threads) {}

void BlockFetcher::restore(Job& job) {
    job.result = reader_.restore(job.index, job.payload, here_);
    // Why it failed was noted on this thread: the taker asks on its own.
    if (job.result != Restore::ok) job.cause = error::last();
}

void BlockFetcher::start(std::size_t index) {
    if (queue_.threads() == 0 || (reader_.entries()[index].compressed && !here_)) return;
    std::lock_guard<std::mutex> lock(queue_.mutex);
    for (const Job& j : queue_.jobs) {
        if (j.index == index) return;
    }
    queue_.jobs.emplace_back();
    Job& job = queue_.jobs.back();
    job.index = index;
    if (!spare_.empty()) {
        job.payload.swap(spare_.back());
        spare_.pop_back();
    }
    queue_.changed.notify_all();
}

std::size_t BlockFetcher::asked_from(std::size_t index) {
    std::lock_guard<std::mutex> lock(queue_.mutex);
    return static_cast<std::size_t>(std::count_if(queue_.jobs.begin(), queue_.jobs.end(),
                                                  [&](const Job& j) { return j.index >= index; }));
}

void BlockFetcher::forget_before(std::size_t index, std::unique_lock<std::mutex>& lock) {
    auto& jobs = queue_.jobs;
    queue_.changed.wait(lock, [&] {
        return std::none_of(jobs.begin(), jobs.end(),
                            [&](const Job& j) { return j.index < index && j.started && !j.done; });
    });
    for (auto it = jobs.begin(); it != jobs.end();) {
        if (it->index < index) {
            spare_.push_back(std::move(it->payload));
            it = jobs.erase(it);
        } else {
            ++it;
        }
    }
}

BlockFetcher::Restore BlockFetcher::take(std::size_t index, Buffer& payload,
                                         const ContainerReader::Unzip& unzip) {
    {
        std::unique_lock<std::mutex> lock(queue_.mutex);
        forget_before(index, lock);
        auto& jobs = queue_.jobs;
        auto job =
            std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.index == index; });
        if (job != jobs.end()) {
            queue_.changed.wait(lock, [&] { return job->done; });
            const Restore r = job->result;
            const std::string cause = job->cause;
            payload.swap(job->payload);  // the caller's old buffer serves a later block
            spare_.push_back(std::move(job->payload));
            jobs.erase(job);
            // A block the threads could not unzip is restored again here, where the caller's
            // archiver can.
            if (r != Restore::elsewhere) {
                if (r != Restore::ok) error::note(cause);
                return r;
            }
        }
    }
    return reader_.restore(index, payload, unzip);
}

void BlockFetcher::wait_idle() {
    std::unique_lock<std::mutex> lock(queue_.mutex);
    forget_before(static_cast<std::size_t>(-1), lock);
}

}  // namespace vx
