#pragma once
// Uploads waiting for their replay: each waits as an entry in a queue, holding no thread and no
// connection's worker; --checks threads each run one child at a time.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "verify/replay_check.h"

class CheckQueue {
public:
    // Up to `waiting_limit` uploads holding `waiting_bytes` in all may wait; more are refused rather
    // than kept without bound.
    CheckQueue(const CheckLimits& limits, std::size_t waiting_limit, std::size_t waiting_bytes);
    // Checks what waits, then stops the threads.
    ~CheckQueue();
    CheckQueue(const CheckQueue&) = delete;
    CheckQueue& operator=(const CheckQueue&) = delete;

    using Done = std::function<void(const ReplayVerdict&)>;
    // Queues the recording; `done` runs on a checking thread once the replay is over. False when full.
    bool submit(std::string bytes, Done done);

private:
    struct Waiting {
        std::string bytes;
        Done done;
    };
    void work();

    CheckLimits limits_;
    std::size_t waiting_limit_;
    std::size_t waiting_bytes_limit_;
    std::size_t waiting_bytes_ = 0;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Waiting> waiting_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
