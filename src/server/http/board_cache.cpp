/*
 * Keeps the finished board views by date, so most reads share them under a shared lock. A reader
 * that finds its date's entry too old or stale marks it as being made, runs `make` with no lock
 * held and stores the result, while others are given the earlier views. forget() marks an entry
 * and raises a count, which tells a get() under way that its result was overtaken.
 */
#include "http/board_cache.h"

#include <mutex>

namespace {

// An upload to another process or a --hide shows within this time; uploads here show at once.
constexpr auto BOARD_CACHE_AGE = std::chrono::seconds(1);
// Dates kept: a crawler walking the archive cannot fill the memory.
constexpr std::size_t BOARD_CACHE_DATES = 64;

}  // namespace

BoardViews BoardCache::get(const std::string& date, const std::function<BoardViews()>& make) {
    const auto now = std::chrono::steady_clock::now();
    uint64_t generation = 0;
    {
        std::shared_lock lock(mutex_);
        const auto it = entries_.find(date);
        if (it != entries_.end() && !it->second.stale && now - it->second.made < BOARD_CACHE_AGE)
            return it->second.views;
    }
    {
        std::unique_lock lock(mutex_);
        generation = forgotten_;
        const auto it = entries_.find(date);
        // Looked up again: another reader may have renewed the entry between the two locks.
        if (it != entries_.end()) {
            Entry& entry = it->second;
            if ((!entry.stale && now - entry.made < BOARD_CACHE_AGE) || entry.making) return entry.views;
            entry.making = true;
        }
    }
    BoardViews views;
    try {
        views = make();
    } catch (...) {
        std::unique_lock lock(mutex_);
        if (const auto it = entries_.find(date); it != entries_.end()) it->second.making = false;
        throw;
    }
    std::unique_lock lock(mutex_);
    if (entries_.size() >= BOARD_CACHE_DATES && !entries_.count(date)) entries_.clear();
    // The age runs from before make(), and a forget() since then leaves the entry stale, so the
    // next reader makes it again.
    entries_[date] = {views, now, generation != forgotten_, false};
    return views;
}

void BoardCache::forget(const std::string& date) {
    std::unique_lock lock(mutex_);
    ++forgotten_;
    if (const auto it = entries_.find(date); it != entries_.end()) it->second.stale = true;
}
