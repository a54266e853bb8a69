/*
 * Runs the server program as a child process and talks to it over loopback, with raw bytes on a
 * socket or with whole HTTP requests. The ServerProcess constructor returns only once the child
 * has printed its address, and the port read from that line is what the socket and HTTP helpers
 * take. The ApiClient calls all end in http_request and carry a token once new_player has stored
 * one. A failed exchange comes back as a value (an empty string, false or status 0), while a
 * server that does not start throws.
 */
#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace {

// The pointers lead into the strings of `args`, so `args` must outlive the result and stay
// unchanged until execv. Both callers build it before fork. The closing null is how execv finds
// the end.
std::vector<char*> argv_of(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

ServerProcess::ServerProcess(const std::filesystem::path& data, const std::vector<std::string>& extra) {
    // The log lies beside the data folder, not in it: /tmp/x gives /tmp/x.log.
    log_ = data.string() + ".log";
    // Port 0 lets the kernel pick a free port, so servers running side by side do not collide.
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
        // Appending keeps what an earlier server on the same data folder wrote.
        const int err = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(err, 2);
        ::close(out[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // Only the first line is read. A child that dies before printing it ends the loop too, because
    // the parent has closed its own write end and read then returns 0.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    std::smatch match;
    if (!std::regex_search(line, match, std::regex(R"(listening on http://127\.0\.0\.1:(\d+)/)")))
        throw std::runtime_error("the server did not start: " + line + log());
    port_ = std::stoi(match[1].str());
}

// SIGKILL cannot be caught or ignored, so the wait in stop() comes to an end.
ServerProcess::~ServerProcess() {
    if (pid_ > 0) stop(SIGKILL);
}

// A second call sends nothing and returns 0. The guard matters because kill with -1 would signal
// every process the user may signal.
int ServerProcess::stop(int signal_number) {
    int status = 0;
    if (pid_ <= 0) return status;
    ::kill(pid_, signal_number);
    // A signal arriving in the test process can interrupt the wait; without the retry the child
    // would stay unreaped.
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

// Returns -1 when there is no pipe or a signal ended the child, 126 when `input` cannot be opened
// and 127 when execv fails. New text is appended to `output`, which is not cleared first.
int run_server_command(const std::vector<std::string>& extra, std::string& output, const char* program,
                       const char* input) {
    std::vector<std::string> args = {program ? program : KELVARAN_SERVER_PATH};
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    if (::pipe(out) != 0) return -1;
    auto argv = argv_of(args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        if (input) {
            const int fd = ::open(input, O_RDONLY);
            if (fd < 0 || ::dup2(fd, 0) < 0) ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // Drain the pipe before waiting: a child that writes more than the pipe holds would block, and
    // waitpid with it.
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
        // The wait starts anew with each piece: given 2, a server sending something every second
        // keeps the loop going. A close also wakes poll, and recv then returns 0.
        while (::poll(&wait, 1, wait_seconds * 1000) == 1) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return answer;
}

// A failed connect leaves fd_ at -1. On that, send gives false, receive an empty string and
// closed_within true.
RawConnection::RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
}

// True means the kernel took all the bytes, not that the server has read them.
bool RawConnection::send(const std::string& bytes) {
    return fd_ >= 0 && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

std::string RawConnection::receive(int wait_ms, const std::function<bool(const std::string&)>& enough) {
    std::string answer;
    // One deadline covers all the pieces: with 500 ms and a first piece after 200, the next poll
    // waits at most 300.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    char buffer[4096];
    // `enough` is asked before each wait, the first time with an empty answer.
    while (fd_ >= 0 && !(enough && enough(answer))) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        pollfd wait{fd_, POLLIN, 0};
        if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left)) != 1) break;
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    return answer;
}

bool RawConnection::closed_within(int wait_ms) {
    pollfd wait{fd_, POLLIN, 0};
    char byte;
    // Peeking leaves the byte for receive(). Unread data counts as still open, so take what is
    // pending before asking about the close.
    return fd_ < 0 || (::poll(&wait, 1, wait_ms) == 1 && ::recv(fd_, &byte, 1, MSG_PEEK) <= 0);
}

Reply http_request(int port, const std::string& method, const std::string& target,
                   const std::map<std::string, std::string>& headers, const std::string& body) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    Reply reply;
    try {
        boost::asio::io_context io;
        beast::tcp_stream stream(io);
        stream.expires_after(std::chrono::seconds(60));
        stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                                      static_cast<unsigned short>(port)));
        http::request<http::string_body> request(http::string_to_verb(method), target, 11);
        request.set(http::field::host, "127.0.0.1");
        // set replaces a field of the same name, so a caller's own Host wins over the one above.
        for (const auto& [name, value] : headers) request.set(name, value);
        // `body` is sent for POST only. prepare_payload adds Content-Length, also for the empty
        // body that ticket() sends.
        if (method == "POST") {
            request.body() = body;
            request.prepare_payload();
        }
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        // 64 MiB; a longer answer makes the read throw and ends as status 0.
        parser.body_limit(64u << 20);
        // An answer to HEAD may state a length but brings no body; without this the read would
        // wait for one.
        parser.skip(method == "HEAD");
        http::read(stream, buffer, parser);
        const auto& response = parser.get();
        reply.status = response.result_int();
        reply.text = response.body();
        for (const auto& field : response) {
            std::string name(field.name_string());
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // A field that comes twice keeps its last value here.
            reply.headers[name] = std::string(field.value());
        }
        reply.retry_after = reply.header("retry-after");
        // With exceptions off, text that is not JSON gives a discarded value, so status and
        // headers survive instead of being lost to the catch below.
        reply.body = nlohmann::json::parse(reply.text, nullptr, false);
        if (reply.body.is_discarded()) reply.body = nullptr;
    } catch (const std::exception& e) {
        reply.status = 0;
        reply.text = std::string("no answer: ") + e.what();
    }
    return reply;
}

Reply ApiClient::post_json(const std::string& path, const std::string& body) const {
    std::map<std::string, std::string> headers = {{"Content-Type", "application/json"}};
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return http_request(port, "POST", path, headers, body);
}

// Any status but 201 leaves the token as it was.
Reply ApiClient::new_player(const std::string& name) {
    Reply reply = post_json("/api/players", nlohmann::json{{"name", name}}.dump());
    if (reply.status == 201) token = reply.body["player"].get<std::string>();
    return reply;
}

Reply ApiClient::ticket() const { return post_json("/api/daily/ticket", ""); }

// The ticket goes into the query unescaped, so it must hold only characters a URL allows there.
Reply ApiClient::upload(const std::string& ticket, const std::string& bytes) const {
    std::map<std::string, std::string> headers = {{"Content-Type", "application/octet-stream"}};
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return http_request(port, "POST", "/api/runs?ticket=" + ticket, headers, bytes);
}

Reply ApiClient::get(const std::string& path) const {
    std::map<std::string, std::string> headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return http_request(port, "GET", path, headers);
}
