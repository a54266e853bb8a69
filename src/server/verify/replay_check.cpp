/*
 * Replays an upload in a separate process and turns what comes back into a verdict. check_in_child
 * takes a slot, makes two pipes and gets a child from the forker or by fork and exec; exchange
 * then sends the recording and gathers the JSON report. On the child's side, limit_check_child
 * sets the limits and check_recording_from_stdin reads, replays and prints. report_json and
 * report_from_json are the two ends of one format and must change together.
 */
#include "verify/replay_check.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <semaphore>
#include <vector>

#include "shell/play_back.h"
#include "verify/check_forker.h"

namespace {

// The most the child reads: what the upload limit lets through, and a little over.
constexpr std::size_t CHECK_INPUT_LIMIT = 64u << 20;

// The static is built on the first call, so that call's count holds for the life of the process
// and later ones are ignored. It is clamped to the semaphore's range: 0 gives 1, 5000 gives 1024.
std::counting_semaphore<1024>& check_slots(int count) {
    static std::counting_semaphore<1024> slots(count < 1 ? 1 : count > 1024 ? 1024 : count);
    return slots;
}

nlohmann::json report_json(const ReplayReport& report) {
    return {{"outcome", static_cast<int>(report.outcome)},
            {"message", report.message},
            {"has_seed", report.has_seed},
            {"seed", std::to_string(report.seed)},
            {"daily", report.daily},
            {"day_seed", std::to_string(report.day_seed)},
            {"daily_random_seed", std::to_string(report.daily_random_seed)},
            {"daily_random_draws", std::to_string(report.daily_random_draws)},
            {"games", report.games},
            {"last_score", report.last_score},
            {"last_level", report.last_level},
            {"played_seconds", report.played_seconds}};
}

bool report_from_json(const std::string& text, ReplayReport& report) {
    // With exceptions off, bad JSON parses to a discarded value, which is no object. Past this
    // point a missing key, a wrong type or a bad number throws and is caught below; the report may
    // then be half filled.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return false;
    try {
        const int outcome = json.at("outcome").get<int>();
        if (outcome < 0 || outcome > static_cast<int>(ReplayOutcome::refused)) return false;
        report.outcome = static_cast<ReplayOutcome>(outcome);
        report.message = json.at("message").get<std::string>();
        report.has_seed = json.at("has_seed").get<bool>();
        report.seed = std::stoull(json.at("seed").get<std::string>());
        report.daily = json.at("daily").get<bool>();
        report.day_seed = std::stoull(json.at("day_seed").get<std::string>());
        report.daily_random_seed = std::stoull(json.at("daily_random_seed").get<std::string>());
        report.daily_random_draws = std::stoull(json.at("daily_random_draws").get<std::string>());
        report.games = json.at("games").get<uint64_t>();
        report.last_score = json.at("last_score").get<uint32_t>();
        report.last_level = json.at("last_level").get<uint64_t>();
        report.played_seconds = json.at("played_seconds").get<double>();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Feeds the bytes to the child and collects what it writes, until it closes its output or the deadline.
bool exchange(int to_child, int from_child, const std::string& bytes, std::string& out,
              std::chrono::steady_clock::time_point deadline) {
    std::size_t sent = 0;
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{from_child, POLLIN, 0}, {to_child, POLLOUT, 0}};
        const nfds_t count = to_child >= 0 ? 2 : 1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (::poll(fds, count, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (count == 2 && fds[1].revents) {
            const ssize_t wrote = ::write(to_child, bytes.data() + sent, bytes.size() - sent);
            if (wrote > 0) sent += static_cast<std::size_t>(wrote);
            // Closing gives the child its end of file, which its read loop waits for. An empty
            // recording closes on the first round, as 0 == 0.
            if (wrote < 0 || sent == bytes.size()) {
                ::close(to_child);
                to_child = -1;
            }
        }
        if (fds[0].revents) {
            const ssize_t got = ::read(from_child, buffer, sizeof buffer);
            if (got <= 0) break;
            // Past the cap the bytes are read but dropped, so the child does not stall on a full
            // pipe. The size is tested before the append, so out can reach 65535 + 4096 = 69631
            // bytes.
            if (out.size() < 65536) out.append(buffer, static_cast<std::size_t>(got));
        }
    }
    if (to_child >= 0) ::close(to_child);
    return true;
}

}  // namespace

bool limit_check_child(int input, int output, const CheckLimits& limits) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Must come before close_range, which closes the original pipe descriptors with everything
    // else from 3 up.
    if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0) return false;
    ::close_range(3, ~0U, 0);
    // Running out ends the child by SIGXCPU or SIGKILL; check_in_child reads both as taking too
    // long.
    const rlimit cpu{static_cast<rlim_t>(limits.cpu_seconds), static_cast<rlim_t>(limits.cpu_seconds)};
    const rlimit no_core{0, 0};
    if (::setrlimit(RLIMIT_CPU, &cpu) != 0 || ::setrlimit(RLIMIT_CORE, &no_core) != 0) return false;
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizers map terabytes of shadow memory up front: their builds go without this one.
    const rlimit memory{static_cast<rlim_t>(limits.memory_bytes), static_cast<rlim_t>(limits.memory_bytes)};
    if (::setrlimit(RLIMIT_AS, &memory) != 0) return false;
#endif
    return true;
}

ReplayVerdict check_in_child(const std::string& bytes, const CheckLimits& limits) {
    auto& slots = check_slots(limits.children_at_once);
    // Blocks until a slot is free. Release hands it back at every return below, failures included.
    slots.acquire();
    struct Release {
        std::counting_semaphore<1024>& slots;
        ~Release() { slots.release(); }
    } release{slots};

    ReplayVerdict verdict;
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        verdict.trouble = "no pipe for the replay";
        return verdict;
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        verdict.trouble = "no pipe for the replay";
        return verdict;
    }
    // Taken after the wait for a slot, so that wait does not use up the wall-clock limit.
    const auto begun = std::chrono::steady_clock::now();
    // The forker's child first; without a forker, this program afresh.
    const int exit_fd = forker_spawn(input[0], output[1], limits);
    pid_t pid = -1;
    if (exit_fd < 0) {
        // Everything the child needs is made before fork: after it, only calls safe in a child of threads.
        char self[] = "/proc/self/exe";
        char name[] = "kelvaran-server";
        char flag[] = "--check-recording";
        char* argv[] = {name, flag, nullptr};
        pid = ::fork();
        // _exit skips the exit handlers and stdio buffers copied from the parent. Codes 126 and
        // 127 are not 0, so the parent reports a recording that could not be checked.
        if (pid == 0) {
            // A replay never runs without its limits.
            if (!limit_check_child(input[0], output[1], limits)) ::_exit(126);
            ::execv(self, argv);
            ::_exit(127);
        }
    }
    ::close(input[0]);
    ::close(output[1]);
    // The ends closed above are the child's: with output[1] still open here, exchange would not
    // see the output end and would wait until its deadline.
    if (exit_fd < 0 && pid < 0) {
        ::close(input[1]);
        ::close(output[0]);
        verdict.trouble = "no process for the replay";
        return verdict;
    }
    std::string out;
    // With a wall limit of 20 seconds, exchange gives up at 20 for a child forked here and at 22
    // for the forker's, whose end is then awaited until 25.
    const auto deadline = begun + std::chrono::seconds(limits.wall_seconds);
    // The forker kills its child at the deadline itself: wait a little past it for that to show.
    const bool in_time =
        exchange(input[1], output[0], bytes, out, exit_fd < 0 ? deadline : deadline + std::chrono::seconds(2));
    ::close(output[0]);
    ForkedExit ended;
    bool exited = true;
    if (exit_fd >= 0) {
        exited = forker_collect(exit_fd, deadline + std::chrono::seconds(5), ended);
    } else {
        // Has to come before wait4, which has no deadline of its own.
        if (!in_time) ::kill(pid, SIGKILL);
        rusage usage{};
        while (::wait4(pid, &ended.status, 0, &usage) < 0 && errno == EINTR) {
        }
        // User and system time together, rounded up to a whole millisecond: 1200 microseconds give
        // (1200 + 999) / 1000 = 2.
        const auto micros = [](const timeval& t) { return int64_t{t.tv_sec} * 1000000 + t.tv_usec; };
        ended.cpu_milliseconds = (micros(usage.ru_utime) + micros(usage.ru_stime) + 999) / 1000;
    }
    verdict.cpu_milliseconds = ended.cpu_milliseconds;
    const int status = ended.status;
    // Time limits are sorted out first. Another signal, such as SIGSEGV from a crash, falls to the
    // next case, where the report is parsed only after a normal exit with status 0.
    if (!in_time || ended.timed_out ||
        (exited && WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))) {
        verdict.trouble = "the recording took too long to check";
    } else if (!exited || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !report_from_json(out, verdict.report)) {
        verdict.trouble = "the recording could not be checked";
    } else {
        verdict.checked = true;
    }
    return verdict;
}

int check_recording_from_stdin() {
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > CHECK_INPUT_LIMIT) return 3;
    }
    // The game writes nothing while it replays, but keep stdout for the report alone.
    const ReplayReport report = verify_recording("the upload", bytes);
    std::fflush(stdout);
    // The replace handler puts U+FFFD where the message is not valid UTF-8; the default one would
    // throw.
    const std::string text = report_json(report).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return 0;
}
