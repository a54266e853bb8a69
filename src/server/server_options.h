#pragma once
// kelvaran-server's command line.
#include <cstdint>
#include <string>
#include <vector>

#include "verify/replay_budget.h"
#include "verify/replay_check.h"

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string data_folder;   // "" for $XDG_DATA_HOME/kelvaran-server
    std::string database_url;  // "" for SQLite in the data folder
    std::string web_folder = "build/web";
    int64_t hide_run = 0;  // --hide: takes the run off the boards and exits
    double rate_per_minute = 30;
    double time_slack_seconds = 30;
    int threads = 16;
    int connections_per_address = 256;
    std::vector<std::string> trusted_proxies;  // CIDR blocks whose X-Forwarded-For is believed
    CheckLimits check;
    ReplayBudget replay_budget;
    int64_t players_per_address = 20;  // new players a day from one address; 0 for no limit
    bool new_secret = false;           // --new-secret: replaces the secret and exits
    int64_t test_clock = -1;           // --test-clock: Unix seconds the clock starts at, in a test build only
    std::string test_fault;            // --test-fault: a part of the server that fails, in a test build only
    bool check_recording = false;      // the replay child
    bool help = false;
    bool version = false;
};

// Parses the arguments; false with a one-line reason.
bool parse_server_options(const std::vector<std::string>& args, ServerOptions& out, std::string& error);
std::string server_help_text();
