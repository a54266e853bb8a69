#pragma once
// Requests a minute per key (an address or a token), as a bucket that refills steadily.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

class RateLimit {
public:
    RateLimit(std::string name, double per_minute) : name_(std::move(name)), per_minute_(per_minute) {}
    // What the limit counts, for the store's shared count of the same requests.
    const std::string& name() const { return name_; }
    // Takes one request from the key's bucket; false, with the seconds to wait, when it is empty.
    bool take(const std::string& key, int& retry_after_seconds);

private:
    struct Bucket {
        double left;
        std::chrono::steady_clock::time_point at;
    };
    std::string name_;
    double per_minute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};
