#pragma once
// A fresh data folder and a real server per test, and the day's runs recorded once per process.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server_process.h"

// Each test runs against SQLite and against PostgreSQL (the parameter names which).
class ServerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override;
    void TearDown() override;
    // (Re)starts the server on the test's data folder with these options.
    void start(const std::vector<std::string>& options = {"--rate", "0", "--time-slack", "86400",
                                                          "--players-per-address", "0"});
    // The arguments with the test's store added.
    std::vector<std::string> with_store(std::vector<std::string> args) const;
    // A new player with a name, signed in.
    ApiClient player(const std::string& name);
    // A new player whose first ticket's game was uploaded and ranked.
    ApiClient player_with_run(const std::string& name);
    // The day's seed and the ticket's nonce, as a ticket tells them.
    uint64_t day_seed_from(const Reply& ticket) const { return std::stoull(ticket.body["seed"].get<std::string>()); }
    uint64_t nonce_from(const Reply& ticket) const { return std::stoull(ticket.body["nonce"].get<std::string>()); }

    std::filesystem::path data;
    std::string database_url;  // "" for SQLite
    std::unique_ptr<ServerProcess> server;
};

// One whole game walked through level 1 on the ticket, recorded once and kept for the process.
const std::string& walked_game(const Reply& ticket);
