/*
 * Runs recording checks in child processes forked from a small helper process, which is itself
 * forked from the server. start_check_forker must succeed first, since it sets the socket that
 * forker_spawn sends on. Each spawn passes the limits and three descriptors (input, output, the
 * write end of a fresh pipe) to serve, which forks the child, enforces its wall-clock deadline and
 * reaps it. The outcome returns through that pipe, where forker_collect reads it, so concurrent
 * checks never share an answer channel.
 */
#include "verify/check_forker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// The server's end of the forker's socket; -1 without a forker.
int forker_socket = -1;

struct SpawnRequest {
    int32_t cpu_seconds;
    int32_t wall_seconds;
    int64_t memory_bytes;
};

// A request as it goes over the socket: the fixed part, and room for its three descriptors.
struct RequestMessage {
    SpawnRequest request{};
    // The CMSG macros read cmsghdr structures in place, so the buffer needs that type's alignment.
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
    iovec data{&request, sizeof request};
    msghdr message{};

    RequestMessage() {
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    // message points into this very object, so a copy would still refer to the original's buffers.
    RequestMessage(const RequestMessage&) = delete;
    RequestMessage& operator=(const RequestMessage&) = delete;
};

// Crosses the pipe as raw bytes. Four 32-bit fields put cpu_milliseconds at offset 16, so the 24
// bytes hold no padding.
struct SpawnAnswer {
    int32_t started;
    int32_t status;
    int32_t timed_out;
    int32_t unused;
    int64_t cpu_milliseconds;
};

// A child not yet reaped, keyed by pid in serve; exit_fd is the pipe end its answer goes to.
struct Running {
    int exit_fd;
    std::chrono::steady_clock::time_point deadline;
    bool timed_out = false;
};

// Takes ownership of exit_fd: one answer per check, then the pipe is closed.
void answer(int exit_fd, const SpawnAnswer& what) {
    [[maybe_unused]] const ssize_t wrote = ::write(exit_fd, &what, sizeof what);
    ::close(exit_fd);
}

// Takes one request and its three descriptors; false once the server has gone.
bool take_request(int socket, SpawnRequest& request, int fds[3], int& count) {
    RequestMessage in;
    msghdr& message = in.message;
    const ssize_t got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    // An interrupted receive returns true with count still at the caller's 0, so serve just polls
    // again.
    if (got < 0) return errno == EINTR || errno == EAGAIN;
    if (got == 0) return false;
    count = 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        // The length includes the header; three descriptors leave 12 bytes, and 12 / 4 = 3.
        const int n = static_cast<int>((header->cmsg_len - CMSG_LEN(0)) / sizeof(int));
        for (int i = 0; i < n; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            if (count < 3)
                fds[count++] = fd;
            else
                ::close(fd);
        }
    }
    request = in.request;
    // Descriptors arrive already open in this process, so a request of the wrong size must have
    // them closed or they would leak.
    if (got != static_cast<ssize_t>(sizeof request) && count > 0) {
        for (int i = 0; i < count; ++i) ::close(fds[i]);
        count = 0;
    }
    return true;
}

// Loops until wait4 has nothing more, because several children ending close together can raise a
// single SIGCHLD.
void reap(std::map<pid_t, Running>& running) {
    for (;;) {
        int status = 0;
        rusage usage{};
        const pid_t pid = ::wait4(-1, &status, WNOHANG, &usage);
        if (pid <= 0) return;
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        const auto micros = [](const timeval& t) { return int64_t{t.tv_sec} * 1000000 + t.tv_usec; };
        // CPU time is user plus system, rounded up to milliseconds: 1200 + 300 microseconds gives
        // 2499 / 1000 = 2.
        answer(it->second.exit_fd,
               {1, status, it->second.timed_out, 0, (micros(usage.ru_utime) + micros(usage.ru_stime) + 999) / 1000});
        running.erase(it);
    }
}

[[noreturn]] void serve(int socket, pid_t server) {
    // Dies with the server; its children die with it in turn.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the server died before prctl took effect, no death signal would come; a changed parent
    // pid reveals that.
    if (::getppid() != server) ::_exit(0);
    // A stopping server lets its checks finish, and closes the socket when it is done with us.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, SIG_IGN);
    sigset_t children;
    sigemptyset(&children);
    sigaddset(&children, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &children, nullptr);
    // SIGCHLD is blocked above so that it is delivered through this descriptor, letting one poll
    // wait for both child exits and requests.
    const int child_ends = ::signalfd(-1, &children, SFD_CLOEXEC | SFD_NONBLOCK);
    if (child_ends < 0) ::_exit(1);
    std::map<pid_t, Running> running;
    bool open = true;
    // After the server goes, the loop continues until every killed child has been reaped.
    while (open || !running.empty()) {
        int timeout = -1;
        const auto now = std::chrono::steady_clock::now();
        for (const auto& [pid, child] : running) {
            if (child.timed_out) continue;
            // Rounded up so that poll does not wake just short of a deadline and spin. With 1500
            // and 400 ms left on two children, the timeout is 400; with none pending it stays -1,
            // no limit.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(child.deadline - now).count();
            const int wait = left < 0 ? 0 : static_cast<int>(left);
            if (timeout < 0 || wait < timeout) timeout = wait;
        }
        pollfd fds[2] = {{child_ends, POLLIN, 0}, {socket, static_cast<short>(open ? POLLIN : 0), 0}};
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) ::_exit(1);
        if (fds[0].revents) {
            signalfd_siginfo info;
            while (::read(child_ends, &info, sizeof info) > 0) {
            }
            reap(running);
        }
        if (open && fds[1].revents) {
            SpawnRequest request{};
            int received[3];
            int count = 0;
            if (!take_request(socket, request, received, count)) {
                // The server is gone: nobody waits for these any more.
                open = false;
                for (const auto& [pid, child] : running) ::kill(pid, SIGKILL);
            } else if (count == 3) {
                CheckLimits limits;
                limits.cpu_seconds = request.cpu_seconds;
                limits.wall_seconds = request.wall_seconds;
                limits.memory_bytes = static_cast<long>(request.memory_bytes);
                const pid_t pid = ::fork();
                if (pid == 0) {
                    ::sigprocmask(SIG_UNBLOCK, &children, nullptr);
                    if (!limit_check_child(received[0], received[1], limits)) ::_exit(126);
                    // What the exec'd child ran: the process is as fresh, the game's state untouched.
                    const int code = check_recording_from_stdin();
                    // _exit does not flush stdio, so buffered output would be lost without this.
                    std::fflush(stdout);
                    ::_exit(code);
                }
                ::close(received[0]);
                ::close(received[1]);
                if (pid < 0) {
                    // started = 0 makes forker_collect return false.
                    answer(received[2], {0, 0, 0, 0, 0});
                } else {
                    // The map now owns received[2], which stays open until reap answers. The wall
                    // clock starts here, not when the server sent the request.
                    running[pid] = {received[2],
                                    std::chrono::steady_clock::now() + std::chrono::seconds(limits.wall_seconds)};
                }
            } else {
                for (int i = 0; i < count; ++i) ::close(received[i]);
            }
        }
        const auto later = std::chrono::steady_clock::now();
        for (auto& [pid, child] : running) {
            if (!child.timed_out && later >= child.deadline) {
                ::kill(pid, SIGKILL);
                // Keeps the child from being killed twice or shortening later timeouts; its entry
                // stays until reap reports it.
                child.timed_out = true;
            }
        }
    }
    ::_exit(0);
}

}  // namespace

bool start_check_forker() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
    // Empties stdio buffers before the fork, otherwise both processes could write the same pending
    // text.
    std::fflush(nullptr);
    const pid_t server = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        serve(ends[1], server);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return false;
    }
    forker_socket = ends[0];
    return true;
}

// Returns the read end of the answer pipe, owned by the caller and meant for forker_collect, or -1
// on failure. The caller keeps input and output open or closes them itself, as the forker receives
// duplicates.
int forker_spawn(int input, int output, const CheckLimits& limits) {
    if (forker_socket < 0) return -1;
    int exit_ends[2];
    if (::pipe2(exit_ends, O_CLOEXEC) != 0) return -1;
    RequestMessage out;
    out.request = {limits.cpu_seconds, limits.wall_seconds, static_cast<int64_t>(limits.memory_bytes)};
    const int fds[3] = {input, output, exit_ends[1]};
    msghdr& message = out.message;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(header), fds, sizeof fds);
    ssize_t sent;
    // MSG_NOSIGNAL turns a vanished forker into an error return instead of a SIGPIPE that could
    // end the server.
    while ((sent = ::sendmsg(forker_socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    ::close(exit_ends[1]);
    if (sent != static_cast<ssize_t>(sizeof out.request)) {
        ::close(exit_ends[0]);
        return -1;
    }
    return exit_ends[0];
}

// Closes exit_fd whatever the result. Returns false, leaving exit untouched, when the deadline
// passes, the pipe ends early or the fork failed.
bool forker_collect(int exit_fd, std::chrono::steady_clock::time_point deadline, ForkedExit& exit) {
    SpawnAnswer got{};
    std::size_t have = 0;
    while (have < sizeof got) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd fd{exit_fd, POLLIN, 0};
        if (left <= 0 || (::poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR)) break;
        // An interrupted or expired poll leaves revents at 0; going round again recomputes the
        // time left.
        if (!fd.revents) continue;
        const ssize_t n = ::read(exit_fd, reinterpret_cast<char*>(&got) + have, sizeof got - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(exit_fd);
    if (have < sizeof got || !got.started) return false;
    exit.status = got.status;
    exit.timed_out = got.timed_out != 0;
    exit.cpu_milliseconds = got.cpu_milliseconds;
    return true;
}
