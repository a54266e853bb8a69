/*
 * Passes uploads from submitting threads to a fixed set of checking threads. submit puts an entry
 * in the shared deque under the mutex and wakes one thread; work takes the oldest, lets go of the
 * mutex, replays it and calls its callback.
 */
#include "verify/check_queue.h"

#include "server_faults.h"

CheckQueue::CheckQueue(const CheckLimits& limits, std::size_t waiting_limit, std::size_t waiting_bytes)
    : limits_(limits), waiting_limit_(waiting_limit), waiting_bytes_limit_(waiting_bytes) {
    for (int i = 0; i < limits.children_at_once; ++i) threads_.emplace_back([this] { work(); });
}

CheckQueue::~CheckQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& thread : threads_) thread.join();
}

bool CheckQueue::submit(std::string bytes, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (waiting_.size() >= waiting_limit_ || waiting_bytes_ + bytes.size() > waiting_bytes_limit_) return false;
        waiting_bytes_ += bytes.size();
        waiting_.push_back({std::move(bytes), std::move(done)});
    }
    ready_.notify_one();
    return true;
}

void CheckQueue::work() {
    for (;;) {
        Waiting next;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            // Tests the queue, not stopping_: once the destructor has set the flag, entries still
            // waiting are checked before the threads return.
            if (waiting_.empty()) return;
            next = std::move(waiting_.front());
            waiting_.pop_front();
            // The size is read from next, as the entry has left the queue; submit added the same
            // amount.
            waiting_bytes_ -= next.bytes.size();
        }
        if (server_fault() == ServerFault::checker) {
            ReplayVerdict failed;
            failed.trouble = "the recording could not be checked";
            next.done(failed);
            continue;
        }
        next.done(check_in_child(next.bytes, limits_));
    }
}
