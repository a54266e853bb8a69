/*
 * Limits requests with one token bucket a key, refilled from the time elapsed at each take rather
 * than by a timer.
 */
#include "http/rate_limit.h"

#include <algorithm>
#include <cmath>

namespace {

// Past this many keys the full buckets are dropped: a flood of addresses cannot grow the map for ever.
constexpr std::size_t RATE_KEYS_KEPT = 100000;

}  // namespace

bool RateLimit::take(const std::string& key, int& retry_after_seconds) {
    if (per_minute_ <= 0) return true;
    const auto now = std::chrono::steady_clock::now();
    const double per_second = per_minute_ / 60.0;
    std::lock_guard lock(mutex_);
    if (buckets_.size() > RATE_KEYS_KEPT) {
        // A new key starts full, so forgetting a full bucket changes no answer.
        std::erase_if(buckets_, [&](const auto& entry) {
            return entry.second.left + std::chrono::duration<double>(now - entry.second.at).count() * per_second >=
                   per_minute_;
        });
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{per_minute_, now});
    Bucket& bucket = it->second;
    if (!fresh) {
        bucket.left =
            std::min(per_minute_, bucket.left + std::chrono::duration<double>(now - bucket.at).count() * per_second);
        bucket.at = now;
    }
    if (bucket.left >= 1.0) {
        bucket.left -= 1.0;
        return true;
    }
    // At 30 a minute a bucket refills 0.5 a second: with 0.25 left, 0.75 / 0.5 is 1.5, rounded up
    // to 2.
    retry_after_seconds = std::max(1, static_cast<int>(std::ceil((1.0 - bucket.left) / per_second)));
    return false;
}
