#pragma once
// What a daily game's test stands on: private score and configuration folders, the real server on a
// loopback port, remembered as the player's with the board name "Tester"; everything put back after.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/options.h"
#include "base/settings.h"
#include "daily/daily_config.h"
#include "loopback_server.h"
#include "maze/daily_seeding.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal.h"
#include "score_fixtures.h"
#include "scores/name_entry.h"

// What a daily game's test leaves behind in the process, put back for the next test:
// The journal, the headless backend, the day's seeding, the options, the name typed last, the
// high-score table and XDG_CONFIG_HOME.
void forget_daily_game_state();

class DailyFixture : public ::testing::Test {
protected:
    // The folders, and `program` (kelvaran-server or its hooked build) started with `extra`.
    void start_daily(const char* program, std::vector<std::string> extra = {}) {
        // "" when this build has no server (its libraries are not installed): the tests say so.
        if (!*program)
            GTEST_SKIP() << "kelvaran-server is not built here: its libraries are not installed "
                            "(KELVARAN_SERVER_PACKAGES in tools/setup.sh)";
        // The server replays with the players' five minutes an attempt.
        attempt_limit_seconds = 300.0;
        scores.emplace();
        ::setenv("XDG_CONFIG_HOME", (scores->root() / "config").c_str(), 1);
        std::memset(last_name, 0, sizeof last_name);
        std::filesystem::create_directories(scores->root() / "server");
        server.emplace(program, scores->root() / "server", std::move(extra));
        server->start();
        DailyConfig config;
        config.server = server->url();
        config.board_name = "Tester";
        ASSERT_TRUE(save_daily_config(config));
    }
    void TearDown() override {
        server.reset();
        forget_daily_game_state();
        scores.reset();
    }

    std::optional<ScoreFolder> scores;
    std::optional<LoopbackServer> server;
};
