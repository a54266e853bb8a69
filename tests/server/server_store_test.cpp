// The budgets every server shares, on the stores themselves: the sum, its limit and its windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>

#include "score_fixtures.h"
#include "storage/store.h"
#include "throwaway_postgres.h"

namespace {

class StoreTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        folder = make_temp_dir("kelvaran-store");
        if (std::string(GetParam()) == "postgresql") {
            std::string error;
            url = fresh_postgres_database(error);
            ASSERT_FALSE(url.empty()) << "PostgreSQL: " << error;
        }
    }
    void TearDown() override { remove_tree(folder); }
    // Another store on the same data, as a second server would open it.
    std::unique_ptr<Store> open() const {
        std::string error;
        auto store = open_store(url, folder.string(), error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    std::filesystem::path folder;
    std::string url;  // "" for SQLite
};

TEST_P(StoreTest, ABudgetTakesCostsUpToItsLimitInEachWindow) {
    const auto store = open(), other = open();
    ASSERT_TRUE(store && other);
    constexpr int64_t HOUR = 3600, NOW = 1'800'000'000;  // NOW is on an hour's start
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* name;
        Store* on;
        std::string key;
        int64_t cost, limit, now;
        bool charged;
    };
    const Case cases[] = {
        {"a first cost", store.get(), "a", 6, 10, NOW, true},
        {"the sum at the limit", other.get(), "a", 4, 10, NOW + 10, true},
        {"one more past it, from either server", store.get(), "a", 1, 10, NOW + 20, false},
        {"nothing costs nothing", other.get(), "a", 0, 10, NOW + 30, true},
        {"a higher limit takes it", store.get(), "a", 5, 15, NOW + 40, true},
        {"another key has its own", store.get(), "b", 10, 10, NOW + 50, true},
        {"more than the limit at once", store.get(), "c", 11, 10, NOW, false},
        {"a refused cost left nothing", store.get(), "c", 10, 10, NOW, true},
        {"the next window starts afresh", other.get(), "a", 10, 10, NOW + HOUR, true},
        {"and fills as the first", store.get(), "a", 1, 10, NOW + 2 * HOUR - 1, false},
        {"no overflow near the top", store.get(), "d", MAX - 1, MAX, NOW, true},
        {"and none past it", store.get(), "d", 2, MAX, NOW, false},
        {"a negative cost", store.get(), "e", -1, 10, NOW, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.on->charge_budget(c.key, c.cost, c.limit, HOUR, c.now), c.charged) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
