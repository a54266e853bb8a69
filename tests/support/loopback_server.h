#pragma once
// kelvaran-server in a child process, on a port it picks the first time and keeps after: what the
// game's own tests (on the headless backend) play the daily maze against.
#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class LoopbackServer {
public:
    // `program` with the data folder and `extra` options besides; the runs' play time is virtual.
    LoopbackServer(std::string program, std::filesystem::path data, std::vector<std::string> extra = {})
        : program_(std::move(program)), data_(std::move(data)), extra_(std::move(extra)) {}
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Throws when the server does not start.
    void start();
    void stop();
    // The options for the next start.
    void set_extra(std::vector<std::string> extra) { extra_ = std::move(extra); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The date's board through the game's own sys_http; null when it is not answered.
    nlohmann::json board(const std::string& date) const;

private:
    std::string program_;
    std::filesystem::path data_;
    std::vector<std::string> extra_;
    int port_ = 0;
    pid_t pid_ = -1;
};
