#pragma once
// A queue of jobs and a few threads (one a core) that take them in the order they came and work
// on them outside the lock. What a job is and what its owner does with it afterwards is the
// owner's: the zip pool hands blocks back in order, the block fetcher by entry.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vx {

// 'Job' has the members 'started' and 'done' (false when it comes).
template <typename Job>
class JobQueue {
public:
    // 'work' runs on a thread of the queue, without the lock held. 'threads': 0 for one a core,
    // at most four. Where no thread can be started there are none: the owner works itself.
    explicit JobQueue(std::function<void(Job&)> work, unsigned threads = 0)
        : work_(std::move(work)) {
        if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        for (unsigned i = 0; i < threads; ++i) {
            try {
                threads_.emplace_back([this] { run(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~JobQueue() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit_ = true;
        }
        changed.notify_all();
        for (auto& t : threads_) t.join();
    }
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    std::size_t threads() const { return threads_.size(); }

    // The jobs, guarded by 'mutex'; 'changed' is signalled whenever one is done. An owner that adds
    // a job signals it too. A job stays where it is in the deque while others come and go.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            auto next = jobs.end();
            changed.wait(lock, [&] {
                next =
                    std::find_if(jobs.begin(), jobs.end(), [](const Job& j) { return !j.started; });
                return quit_ || next != jobs.end();
            });
            if (quit_) return;
            Job& job = *next;
            job.started = true;
            lock.unlock();
            work_(job);
            lock.lock();
            job.done = true;
            changed.notify_all();
        }
    }

    std::function<void(Job&)> work_;
    bool quit_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vx
