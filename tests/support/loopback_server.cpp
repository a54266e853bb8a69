/*
 * Runs the server as a child process and learns its address from the first line it prints. start()
 * blocks on a pipe until that line or the end of output arrives, then keeps the port in port_,
 * which url(), board() and the next start() use. pid_ holds a single child, so stop() comes before
 * another start().
 */
#include "loopback_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/platform.h"

void LoopbackServer::start() {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("no pipe for the server");
    // The tests' games run on a virtual clock: their play time says nothing of real time.
    std::vector<std::string> args = {program_,
                                     "--listen",
                                     "127.0.0.1:" + std::to_string(port_),
                                     "--data",
                                     data_,
                                     "--web",
                                     data_,
                                     "--time-slack",
                                     "86400",
                                     "--rate",
                                     "0"};
    args.insert(args.end(), extra_.begin(), extra_.end());
    // These pointers borrow the strings in `args`, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // With the parent's write end closed, a child that exits without printing gives end of file
    // here instead of a hang.
    std::FILE* lines = ::fdopen(out[0], "r");
    char line[256] = "";
    const bool said = std::fgets(line, sizeof line, lines) != nullptr;
    std::fclose(lines);
    const char* at = said ? std::strstr(line, "http://127.0.0.1:") : nullptr;
    if (!at) throw std::runtime_error(std::string("the server did not start: ") + line);
    port_ = std::atoi(at + std::strlen("http://127.0.0.1:"));
}

void LoopbackServer::stop() {
    // kill() with -1 would signal every process it may reach; this also lets the destructor follow
    // an explicit stop().
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

nlohmann::json LoopbackServer::board(const std::string& date) const {
    HttpRequest request;
    request.url = url() + "/api/board?date=" + date;
    const HttpAnswer answer = sys_http(request);
    if (answer.status != 200) return nullptr;
    // A malformed body gives a discarded value instead of an exception.
    return nlohmann::json::parse(answer.body, nullptr, false);
}
