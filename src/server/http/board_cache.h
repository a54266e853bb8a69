#pragma once
// The boards change only on an upload or a --hide: readers get a copy made at most a second ago.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

#include "http/encoded_body.h"

// Made once a change, compressed then: every reader after shares them.
struct BoardViews {
    std::shared_ptr<const EncodedBody> json;
    std::shared_ptr<const EncodedBody> html;
};

class BoardCache {
public:
    // The date's views, made by `make` when missing or out of date. While one reader makes them
    // anew the others are given the views before, so a change never stalls every reader at once.
    BoardViews get(const std::string& date, const std::function<BoardViews()>& make);
    // An upload changed the date's board.
    void forget(const std::string& date);

private:
    struct Entry {
        BoardViews views;
        std::chrono::steady_clock::time_point made;
        bool stale = false;   // an upload came after it was begun
        bool making = false;  // a reader is making it anew
    };
    std::shared_mutex mutex_;
    std::map<std::string, Entry> entries_;
    uint64_t forgotten_ = 0;  // forgets so far: a view begun before one is kept as stale
};
