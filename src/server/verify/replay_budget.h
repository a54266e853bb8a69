#pragma once
// Replay CPU an hour, per player and per address: checks cost the server whatever comes of them,
// so a stream of crafted files runs out of budget rather than keeping the checks busy.
#include <cstdint>
#include <optional>
#include <string>

#include "storage/store.h"

struct ReplayBudget {
    int64_t player_milliseconds = 60'000;    // 0 for no limit
    int64_t address_milliseconds = 600'000;  // 0 for no limit
};

struct BudgetSpent {
    std::string why;  // one line for the player
    int retry_after = 0;
};

inline constexpr int64_t REPLAY_BUDGET_WINDOW_SECONDS = 3600;

// Whether the player and the address have replay time left this hour; why not, when they have none.
std::optional<BudgetSpent> replay_budget_spent(Store& store, const ReplayBudget& budget, int64_t player_id,
                                               const std::string& address, int64_t now);
// Counts a check's CPU against both, whatever it cost: one check may overrun what was left.
void charge_replay(Store& store, const ReplayBudget& budget, int64_t player_id, const std::string& address,
                   int64_t cpu_milliseconds, int64_t now);
