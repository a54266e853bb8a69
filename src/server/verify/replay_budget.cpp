/*
 * Holds replay CPU to an hourly allowance through counters in the store, one for the player and
 * one for the address. replay_budget_spent asks before a check and charge_replay records the real
 * cost after it; both build their keys with the same two helpers, so they reach the same counters.
 */
#include "verify/replay_budget.h"

#include <limits>

namespace {

std::string player_key(int64_t player_id) { return "replay-player:" + std::to_string(player_id); }
std::string address_key(const std::string& address) { return "replay-address:" + address; }

}  // namespace

std::optional<BudgetSpent> replay_budget_spent(Store& store, const ReplayBudget& budget, int64_t player_id,
                                               const std::string& address, int64_t now) {
    // A millisecond asks whether anything is left; what a check really costs is charged after it.
    const auto left = [&](const std::string& key, int64_t limit) {
        return limit == 0 || store.charge_budget(key, 1, limit, REPLAY_BUDGET_WINDOW_SECONDS, now);
    };
    // Counts to the next multiple of 3600: at now = 7000, 7000 % 3600 is 3400, so 200 seconds are
    // left, shown as (200 + 59) / 60 = 4 minutes.
    const int retry = static_cast<int>(REPLAY_BUDGET_WINDOW_SECONDS - now % REPLAY_BUDGET_WINDOW_SECONDS);
    const std::string when = "; try again in " + std::to_string((retry + 59) / 60) + " minutes";
    if (!left(player_key(player_id), budget.player_milliseconds))
        return BudgetSpent{"this player's checks have used this hour's replay time" + when, retry};
    if (!left(address_key(address), budget.address_milliseconds))
        return BudgetSpent{"uploads from this address have used this hour's replay time" + when, retry};
    return std::nullopt;
}

void charge_replay(Store& store, const ReplayBudget& budget, int64_t player_id, const std::string& address,
                   int64_t cpu_milliseconds, int64_t now) {
    // Passed in place of the budget, so the size of the budget plays no part in this charge.
    constexpr int64_t NO_LIMIT = std::numeric_limits<int64_t>::max();
    if (budget.player_milliseconds != 0)
        store.charge_budget(player_key(player_id), cpu_milliseconds, NO_LIMIT, REPLAY_BUDGET_WINDOW_SECONDS, now);
    if (budget.address_milliseconds != 0)
        store.charge_budget(address_key(address), cpu_milliseconds, NO_LIMIT, REPLAY_BUDGET_WINDOW_SECONDS, now);
}
