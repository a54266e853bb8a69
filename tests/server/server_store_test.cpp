// The budgets every server shares, on the stores themselves: the sum, its limit and its windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <pqxx/pqxx>
#include <thread>
#include <vector>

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

// Uploads kept at the same moment share commits on SQLite: each must still keep or back out alone.
// A copy of another's recording leaves its own ticket unused, and nothing of the others goes with it.
TEST_P(StoreTest, RunsKeptAtOnceKeepOrBackOutEachAlone) {
    constexpr int RUNS = 40, COPIES = 10;
    const auto store = open();
    ASSERT_TRUE(store);
    const std::string date = "2027-01-02";
    const Player player = store->add_player("hash", "Ann");
    std::vector<RunRecord> runs(RUNS);
    for (int i = 0; i < RUNS; ++i) {
        const std::string ticket = "ticket" + std::to_string(i);
        store->add_ticket({ticket, player.id, date, 1, true, 0, false, 2});
        // The last few send the bytes of the first few again.
        const std::string bytes = "run" + std::to_string(i < RUNS - COPIES ? i : i - (RUNS - COPIES));
        runs[i] = {ticket, player.id, date, true, static_cast<uint32_t>(100 + i), 1, 10.0, 0, bytes, "sha-" + bytes};
    }
    std::vector<RunStored> stored(RUNS);
    std::vector<int64_t> ids(RUNS);
    std::vector<std::thread> threads;
    for (int i = 0; i < RUNS; ++i)
        threads.emplace_back([&, i] {
            int64_t rank = 0;
            stored[i] = store->add_run(runs[i], ids[i], rank);
        });
    for (auto& thread : threads) thread.join();
    // Which of an original and its copy came first is the threads' race; one of each pair is kept.
    int kept = 0;
    for (int i = 0; i < RUNS; ++i) {
        kept += stored[i] == RunStored::stored;
        if (stored[i] != RunStored::stored) {
            EXPECT_EQ(stored[i], RunStored::recording_known) << i;
        }
    }
    EXPECT_EQ(kept, RUNS - COPIES);
    EXPECT_EQ(store->board_count(date), RUNS - COPIES);
    for (int i = 0; i < RUNS; ++i) {
        if (stored[i] != RunStored::recording_known) continue;
        // Its ticket was not used: a run of its own bytes is kept on it now.
        RunRecord again = runs[i];
        again.recording = again.recording_hash = "own" + std::to_string(i);
        int64_t id = 0, rank = 0;
        EXPECT_EQ(store->add_run(again, id, rank), RunStored::stored) << i;
        int64_t unused_id = 0;
        EXPECT_EQ(store->add_run(runs[i], unused_id, rank), RunStored::ticket_used) << i;
    }
    EXPECT_EQ(store->board_count(date), RUNS);
}

// A rank counts the day's runs by blocks of scores: every run above counts once, whether it sits in a
// higher block or higher in its own, on either side of a block's edge, and a hidden run not at all.
TEST_P(StoreTest, RanksCountEveryBetterRunAcrossTheScoreBlocks) {
    const auto store = open();
    ASSERT_TRUE(store);
    const std::string date = "2027-01-02";
    const Player player = store->add_player("hash", "Ann");
    const int64_t edge = SCORE_BLOCK;
    const uint32_t scores[] = {0, 1, 255, 256, 257, 511, 512, 255, 256, 40000, 3 * edge - 1, 3 * edge, 0, 700};
    std::vector<uint32_t> kept;
    std::vector<int64_t> ids;
    int n = 0;
    const auto upload = [&](uint32_t score) {
        const std::string ticket = "ticket" + std::to_string(n);
        store->add_ticket({ticket, player.id, date, 1, true, 0, false, 2});
        const std::string bytes = "run" + std::to_string(n++);
        int64_t id = 0, rank = 0;
        EXPECT_EQ(store->add_run({ticket, player.id, date, true, score, 1, 10.0, 0, bytes, bytes}, id, rank),
                  RunStored::stored);
        // Ties go to the earlier upload: every kept run of this score or more is ahead.
        const auto ahead = std::count_if(kept.begin(), kept.end(), [&](uint32_t other) { return other >= score; });
        EXPECT_EQ(rank, ahead + 1) << "score " << score;
        kept.push_back(score);
        ids.push_back(id);
    };
    for (const uint32_t score : scores) upload(score);
    // Hidden, a run of the middle block stops counting, for the next rank as on the board.
    ASSERT_TRUE(store->hide_run(ids[3]));
    kept.erase(kept.begin() + 3);
    upload(256);
    upload(1);
    EXPECT_EQ(store->board_count(date), static_cast<int64_t>(kept.size()));
}

// With every pooled connection held up in the database, one request more gives up after a while
// rather than waiting for ever, and the pool is whole again once the database lets the others go.
TEST_P(StoreTest, ARequestWaitsForAPooledConnectionOnlySoLong) {
    if (url.empty()) GTEST_SKIP() << "PostgreSQL only";
    constexpr int POOL = 16;
    const auto store = open();
    ASSERT_TRUE(store);
    pqxx::connection admin(url);
    auto holding = std::make_unique<pqxx::work>(admin);
    holding->exec("LOCK TABLE players IN ACCESS EXCLUSIVE MODE");
    std::vector<std::thread> held;
    for (int i = 0; i < POOL; ++i) held.emplace_back([&] { EXPECT_FALSE(store->find_player("held")); });
    // Until all of them wait on the lock, each with its connection.
    for (int tries = 0; tries < 200; ++tries) {
        pqxx::connection watcher(url);
        pqxx::nontransaction look(watcher);
        if (look.exec1("SELECT count(*) FROM pg_locks WHERE NOT granted")[0].as<int>() >= POOL) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    try {
        store->find_player("one more");
        ADD_FAILURE() << "a request found a connection in a full pool";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("no database connection came free in time"), std::string::npos)
            << e.what();
    }
    holding->abort();
    for (auto& t : held) t.join();
    EXPECT_FALSE(store->find_player("after"));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
