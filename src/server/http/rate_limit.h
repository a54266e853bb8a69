#pragma once
// Requests a minute per key (an address or a token), as a bucket that refills steadily.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimit {
public:
    explicit RateLimit(double per_minute) : per_minute_(per_minute) {}
    // Takes one request from the key's bucket; false, with the seconds to wait, when it is empty.
    bool take(const std::string& key, int& retry_after_seconds);

private:
    struct Bucket {
        double left;
        std::chrono::steady_clock::time_point at;
    };
    double per_minute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};
