#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace {

std::vector<char*> argv_of(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

Reply reply_of(const httplib::Result& result) {
    Reply reply;
    if (!result) {
        reply.text = "no answer: " + httplib::to_string(result.error());
        return reply;
    }
    reply.status = result->status;
    reply.text = result->body;
    reply.body = nlohmann::json::parse(result->body, nullptr, false);
    if (reply.body.is_discarded()) reply.body = nullptr;
    reply.retry_after = result->get_header_value("Retry-After");
    reply.content_type = result->get_header_value("Content-Type");
    return reply;
}

}  // namespace

ServerProcess::ServerProcess(const std::filesystem::path& data, const std::vector<std::string>& extra) {
    log_ = data.string() + ".log";
    std::vector<std::string> args = {KELVARAN_SERVER_PATH, "--listen", "127.0.0.1:0", "--data",
                                     data.string(),        "--web",    data.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // A client writing to a connection the server closed gets an error, not a signal.
    ::signal(SIGPIPE, SIG_IGN);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("no pipe");
    auto argv = argv_of(args);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        const int err = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(err, 2);
        ::close(out[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    std::smatch match;
    if (!std::regex_search(line, match, std::regex(R"(listening on http://127\.0\.0\.1:(\d+)/)")))
        throw std::runtime_error("the server did not start: " + line + log());
    port_ = std::stoi(match[1].str());
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) stop(SIGKILL);
}

httplib::Client ServerProcess::client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(60, 0);
    return client;
}

int ServerProcess::stop(int signal_number) {
    int status = 0;
    if (pid_ <= 0) return status;
    ::kill(pid_, signal_number);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

std::string ServerProcess::log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int run_server_command(const std::vector<std::string>& extra, std::string& output) {
    std::vector<std::string> args = {KELVARAN_SERVER_PATH};
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    if (::pipe(out) != 0) return -1;
    auto argv = argv_of(args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string raw_exchange(int port, const std::string& bytes, int wait_seconds) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        pollfd wait{fd, POLLIN, 0};
        char buffer[4096];
        while (::poll(&wait, 1, wait_seconds * 1000) == 1) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return answer;
}

Reply ApiClient::post_json(const std::string& path, const std::string& body) const {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return reply_of(client.Post(path.c_str(), headers, body, "application/json"));
}

Reply ApiClient::new_player(const std::string& name) {
    Reply reply = post_json("/api/players", nlohmann::json{{"name", name}}.dump());
    if (reply.status == 201) token = reply.body["player"].get<std::string>();
    return reply;
}

Reply ApiClient::ticket() const { return post_json("/api/daily/ticket", ""); }

Reply ApiClient::upload(const std::string& ticket, const std::string& bytes) const {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return reply_of(client.Post(("/api/runs?ticket=" + ticket).c_str(), headers, bytes, "application/octet-stream"));
}

Reply ApiClient::get(const std::string& path) const {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    return reply_of(client.Get(path.c_str()));
}
