/*
 * Runs each block through zip::make on the job queue's threads. submit appends a job and take
 * waits for the front one, so archives come out in the order they were submitted even when later
 * ones finish first.
 */
#include "crypt/zip_pool.h"

#include "archive/zip.h"

namespace vx {

ZipPool::ZipPool(unsigned threads) : queue_(&ZipPool::zip, threads) {}

void ZipPool::zip(Job& job) { job.ok = zip::make(job.plain, job.archive); }

std::size_t ZipPool::in_hand() {
    std::lock_guard<std::mutex> lock(queue_.mutex);
    return queue_.jobs.size();
}

void ZipPool::submit(Buffer plain) {
    std::lock_guard<std::mutex> lock(queue_.mutex);
    queue_.jobs.emplace_back();
    Job& job = queue_.jobs.back();
    job.plain = std::move(plain);
    // With no worker thread, the block is zipped here under the lock and marked done, so take
    // never waits for it.
    if (queue_.threads() == 0) {
        zip(job);
        job.started = job.done = true;
        return;
    }
    queue_.changed.notify_all();
}

bool ZipPool::take(Buffer& plain, Buffer& archive) {
    std::unique_lock<std::mutex> lock(queue_.mutex);
    if (queue_.jobs.empty()) return false;
    queue_.changed.wait(lock, [this] { return queue_.jobs.front().done; });
    Job job = std::move(queue_.jobs.front());
    queue_.jobs.pop_front();
    plain = std::move(job.plain);
    archive = std::move(job.archive);
    return job.ok;
}

}  // namespace vx
