// kelvaran-server: the page, the daily maze's API and its boards in one process.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/version.h"
#include "daily/daily_seed.h"
#include "http/api.h"
#include "http/http_server.h"
#include "server_clock.h"
#include "server_faults.h"
#include "server_options.h"
#include "storage/store.h"
#include "verify/check_forker.h"
#include "verify/replay_check.h"

namespace {

// $XDG_DATA_HOME/kelvaran-server, or ~/.local/share/kelvaran-server; systemd's StateDirectory first.
std::string default_data_folder() {
    // The variables are tried in order, and an empty one counts as unset. A relative XDG_DATA_HOME
    // is passed over too, and without HOME the path starts at the working folder.
    if (const char* state = std::getenv("STATE_DIRECTORY"); state && *state) return state;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::string(data) + "/kelvaran-server";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/kelvaran-server";
}

// Makes the folder and its parents, private to this user.
bool make_folder(const std::string& path, std::string& error) {
    // Cuts the path at each '/' and at its end: /a/b makes /a, then /a/b. Starting at 1 keeps a
    // leading '/' from giving an empty name.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        // A part that already exists is passed over with its mode unchanged, so every later start
        // gets through here too.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Returns the exit status, so main can report and leave in one statement: 1 for a failure here,
// while a bad command line gives 2.
int fail(const std::string& message) {
    std::fprintf(stderr, "kelvaran-server: %s\n", message.c_str());
    return 1;
}

}  // namespace

// The order of the steps matters: first the options that need no data, then the forker, then the
// folder, the store and the secret, and last the listener and its threads. --hide and --new-secret
// do their one job on the way and exit before the server listens.
int main(int argc, char** argv) {
    ServerOptions options;
    std::string error;
    // The range skips the program's name; an empty argv gives an empty list.
    if (!parse_server_options({argv + (argc > 0 ? 1 : 0), argv + argc}, options, error)) {
        std::fprintf(stderr, "kelvaran-server: %s\nTry kelvaran-server --help.\n", error.c_str());
        return 2;
    }
    if (options.check_recording) return check_recording_from_stdin();
    if (options.help) return std::fputs(server_help_text().c_str(), stdout), 0;
    if (options.version) {
        std::printf("kelvaran-server %.*s\n", static_cast<int>(BUILD_VERSION.size()), BUILD_VERSION.data());
        return 0;
    }
    // A negative test_clock leaves the clock alone; parse_utc_time never yields one, so no given
    // time is mistaken for it.
    if (options.test_clock >= 0 && !set_server_clock(options.test_clock))
        return fail("--test-clock is only in a test build of the server");
    if (!options.test_fault.empty() && !set_server_fault(options.test_fault, options))
        return fail("--test-fault takes checker, checker-timeout or store, and only in a test build of the server");
    ::umask(077);
    // Before any thread, store or secret exists: every replay child is forked from that copy.
    if (!options.hide_run && !options.new_secret && !start_check_forker())
        std::fprintf(stderr, "kelvaran-server: no process to fork the replays from: each check starts the program\n");
    const std::string data = options.data_folder.empty() ? default_data_folder() : options.data_folder;
    if (!make_folder(data, error)) return fail(error);
    auto store = open_store(options.database_url, data, error);
    if (!store) return fail(error);
    // Done before the secret is loaded, so hiding a run neither needs a secret nor makes one.
    if (options.hide_run) {
        if (!store->hide_run(options.hide_run)) return fail("there is no run " + std::to_string(options.hide_run));
        std::printf("kelvaran-server: run %lld is off the boards\n", static_cast<long long>(options.hide_run));
        return 0;
    }
    const std::string secret_path = data + "/secret";
    if (options.new_secret) {
        if (!make_new_secret(secret_path, error)) return fail(error);
        std::fprintf(stderr,
                     "kelvaran-server: a new secret in %s: today's seed and every past day's are now others; "
                     "give every server this file and restart them\n",
                     secret_path.c_str());
        return 0;
    }
    // A missing secret beside players is a lost one: making another would change every day's seed.
    const auto secret = load_or_make_secret(secret_path, !store->holds_players(), error);
    if (!secret) return fail(error);

    // SIGTERM and SIGINT are taken by one thread, which stops the server: requests in flight finish.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    // Blocked before the server's threads start, because a new thread inherits the mask. A thread
    // with these signals unblocked could take SIGTERM by its default action, which ends the
    // process at once.
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    TrustedProxies proxies;
    // The blocks are parsed a second time: parse_server_options only checked the text, and this
    // list is the one handed to the server.
    for (const std::string& cidr : options.trusted_proxies)
        if (!proxies.add(cidr, error)) return fail(error);
    HttpLimits limits;
    limits.connections_per_address = options.connections_per_address;
    HttpServer server(make_routes(*store, *secret, options), limits, std::move(proxies));
    if (!server.listen(options.host, options.port, error)) return fail(error);
    // The port is asked of the server, since with port 0 the options do not hold the one picked.
    std::printf("kelvaran-server: listening on http://%s:%d/\n", options.host.c_str(), server.port());
    // Output to a pipe or a file is buffered, so without the flush a program waiting for this line
    // might not see it while the server runs.
    std::fflush(stdout);
    // The thread holds the server by reference, so it must be joined before the server goes out of
    // scope.
    std::thread stopper([&server, stopping] {
        int signal_number = 0;
        sigwait(&stopping, &signal_number);
        std::fprintf(stderr, "kelvaran-server: stopping: finishing the requests in flight\n");
        server.stop();
    });
    server.run(options.threads);
    // Destroying a std::thread that is still joinable ends the program, so the join comes before
    // main returns.
    stopper.join();
    return 0;
}
