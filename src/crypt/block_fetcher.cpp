/*
 * Restores container blocks on a queue of worker threads before they are needed, then hands each
 * one to a caller that asks for it by entry index. start queues a job for a range of entries.
 * restore runs on a worker and fills one part per entry, and take waits for the job holding the
 * asked index. All job state lives in queue_.jobs under queue_.mutex, with queue_.changed waking
 * both sides; payload buffers of finished jobs go to spare_ and serve later jobs. A take drops
 * every job that ends at or before its index, so an earlier index asked for afterwards is restored
 * on the caller's thread.
 */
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
    const auto& entries = reader_.entries();
    if (job.last - job.first == 1) {  // one block, straight into the job's buffer
        Part& part = job.parts.front();
        part.result = reader_.restore(job.first, job.payload, here_);
        // Why it failed was noted on this thread: the taker asks on its own.
        if (part.result != Restore::ok) part.cause = error::last();
        part.size = job.payload.size();
        return;
    }
    // One buffer per worker thread, reused for every block of every run it handles, so its memory
    // is kept from job to job.
    thread_local Buffer one;
    job.payload.clear();
    // Blocks are appended only until the payload reaches kRunBytes; the entries after that get no
    // result here.
    for (std::size_t k = job.first; k < job.last && job.payload.size() < kRunBytes; ++k) {
        const Entry& e = entries[k];
        if (!e.has_block || left_to_taker(e)) continue;
        Part& part = job.parts[k - job.first];
        part.result = reader_.restore(k, one, here_);
        if (part.result != Restore::ok) {
            part.cause = error::last();
            continue;
        }
        // Each part records where its bytes lie in the shared payload, e.g. blocks of 40 and 24
        // bytes get offsets 0 and 40.
        part.offset = job.payload.size();
        part.size = one.size();
        job.payload.insert(job.payload.end(), one.begin(), one.end());
    }
}

void BlockFetcher::start(std::size_t first, std::size_t last) {
    const auto& entries = reader_.entries();
    // With no threads, an empty range or one past the entries, nothing is queued and take restores
    // the block itself.
    if (queue_.threads() == 0 || first >= last || last > entries.size()) return;
    if (last - first == 1 && left_to_taker(entries[first])) return;
    std::lock_guard<std::mutex> lock(queue_.mutex);
    // A range already asked for from the same first entry is not queued twice.
    for (const Job& j : queue_.jobs) {
        if (j.first == first) return;
    }
    queue_.jobs.emplace_back();
    Job& job = queue_.jobs.back();
    job.first = first;
    job.last = last;
    job.parts.resize(last - first);
    if (!spare_.empty()) {
        job.payload.swap(spare_.back());
        spare_.pop_back();
    }
    // Wakes the workers for the new job and any thread waiting on the queue.
    queue_.changed.notify_all();
}

// Counts the queued jobs at or after index, the requests still ahead of the caller.
std::size_t BlockFetcher::asked_from(std::size_t index) {
    std::lock_guard<std::mutex> lock(queue_.mutex);
    return static_cast<std::size_t>(std::count_if(queue_.jobs.begin(), queue_.jobs.end(),
                                                  [&](const Job& j) { return j.first >= index; }));
}

void BlockFetcher::forget_before(std::size_t index, std::unique_lock<std::mutex>& lock) {
    auto& jobs = queue_.jobs;
    // Needs the lock on queue_.mutex held. A job a worker has started but not finished is never
    // erased from under it, so the wait lasts until none such ends at or before index.
    queue_.changed.wait(lock, [&] {
        return std::none_of(jobs.begin(), jobs.end(),
                            [&](const Job& j) { return j.last <= index && j.started && !j.done; });
    });
    for (auto it = jobs.begin(); it != jobs.end();) {
        if (it->last <= index) {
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
        auto job = std::find_if(jobs.begin(), jobs.end(),
                                [&](const Job& j) { return j.first <= index && index < j.last; });
        if (job != jobs.end()) {
            queue_.changed.wait(lock, [&] { return job->done; });
            // E.g. a job with first 3 and last 7 serves take(5) from parts[2]; take(6) is its last
            // index and erases the job.
            const Part& part = job->parts[index - job->first];
            const Restore r = part.result;
            // Result and cause are copied because the job may be erased below.
            const std::string cause = part.cause;
            if (job->last - job->first == 1) {
                payload.swap(job->payload);  // the caller's old buffer serves a later block
            } else if (r == Restore::ok) {
                const auto from = job->payload.begin() + static_cast<std::ptrdiff_t>(part.offset);
                payload.assign(from, from + static_cast<std::ptrdiff_t>(part.size));
            }
            if (index + 1 == job->last) {
                spare_.push_back(std::move(job->payload));
                jobs.erase(job);
            }
            // A block the threads did not restore, or could not unzip, is restored again here,
            // where the caller's archiver can.
            if (r != Restore::elsewhere) {
                // Notes the worker's cause on this thread, where error::last reads it.
                if (r != Restore::ok) error::note(cause);
                return r;
            }
        }
    }
    return reader_.restore(index, payload, unzip);
}

void BlockFetcher::wait_idle() {
    std::unique_lock<std::mutex> lock(queue_.mutex);
    // The largest index makes every job one to wait for and drop.
    forget_before(static_cast<std::size_t>(-1), lock);
}

}  // namespace vx
