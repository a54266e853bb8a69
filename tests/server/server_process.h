#pragma once
// The real kelvaran-server as a child process on a loopback port, and a client that talks to it.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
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
    pid_t pid() const { return pid_; }
    // Sends the signal and waits for the exit status (as waitpid gives it).
    int stop(int signal_number);
    // What the server wrote to stderr so far.
    std::string log() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::filesystem::path log_;
};

// The exit status of `kelvaran-server ARGS...` (the test build, or `program`), its stdout and stderr in
// `output`; its standard input is the file `input` when one is named.
int run_server_command(const std::vector<std::string>& args, std::string& output, const char* program = nullptr,
                       const char* input = nullptr);

// Sends the bytes on a fresh connection and returns all that comes back before the server closes
// it or `wait_seconds` pass.
std::string raw_exchange(int port, const std::string& bytes, int wait_seconds);

// A connection driven by hand, for what a client library would tidy away.
class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False once the server no longer takes bytes.
    bool send(const std::string& bytes);
    // What arrives within the time, until the server closes or `enough` says it has what it needs.
    std::string receive(int wait_ms, const std::function<bool(const std::string&)>& enough = {});
    // Whether the server closed the connection (it reads an end) within the time.
    bool closed_within(int wait_ms);

private:
    int fd_ = -1;
};

struct Reply {
    int status = 0;
    nlohmann::json body;  // null when the body is not JSON
    std::string text;
    std::string retry_after;
    std::map<std::string, std::string> headers;  // names lower-cased

    std::string header(const std::string& lower_case_name) const {
        const auto it = headers.find(lower_case_name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// One request on a fresh connection, as a well-behaved client sends it.
Reply http_request(int port, const std::string& method, const std::string& target,
                   const std::map<std::string, std::string>& headers = {}, const std::string& body = "");

// A player's side of the API.
struct ApiClient {
    int port;
    std::string token;

    Reply post_json(const std::string& path, const std::string& body) const;
    Reply new_player(const std::string& name);  // keeps the token when it is made
    Reply ticket() const;
    Reply upload(const std::string& ticket, const std::string& bytes) const;
    Reply get(const std::string& path) const;  // with the token, when there is one
};
