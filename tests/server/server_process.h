#pragma once
// The real kelvaran-server as a child process on a loopback port, and a client that talks to it.
#include <httplib.h>
#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class ServerProcess {
public:
    // Starts the server on a free port with a data folder of its own, and these options besides.
    ServerProcess(const std::filesystem::path& data, const std::vector<std::string>& extra = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    httplib::Client client() const;
    // Sends the signal and waits for the exit status (as waitpid gives it).
    int stop(int signal_number);
    // What the server wrote to stderr so far.
    std::string log() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::filesystem::path log_;
};

// The exit status of `kelvaran-server ARGS...`, its stdout and stderr in `output`.
int run_server_command(const std::vector<std::string>& args, std::string& output);

// Sends the bytes on a fresh connection and returns all that comes back before the server closes
// it or `wait_seconds` pass.
std::string raw_exchange(int port, const std::string& bytes, int wait_seconds);

struct Reply {
    int status = 0;
    nlohmann::json body;  // null when the body is not JSON
    std::string text;
    std::string retry_after;
    std::string content_type;
};

// A player's side of the API.
struct ApiClient {
    int port;
    std::string token;

    Reply post_json(const std::string& path, const std::string& body) const;
    Reply new_player(const std::string& name);  // keeps the token when it is made
    Reply ticket() const;
    Reply upload(const std::string& ticket, const std::string& bytes) const;
    Reply get(const std::string& path) const;
};
