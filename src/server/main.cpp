// kelvaran-server: the page, the daily maze's API and its boards in one process.
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/version.h"
#include "daily/daily_seed.h"
#include "http/api.h"
#include "server_options.h"
#include "storage/store.h"
#include "verify/replay_check.h"

namespace {

// $XDG_DATA_HOME/kelvaran-server, or ~/.local/share/kelvaran-server; systemd's StateDirectory first.
std::string default_data_folder() {
    if (const char* state = std::getenv("STATE_DIRECTORY"); state && *state) return state;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::string(data) + "/kelvaran-server";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/kelvaran-server";
}

// Makes the folder and its parents, private to this user.
bool make_folder(const std::string& path, std::string& error) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "kelvaran-server: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    ServerOptions options;
    std::string error;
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
    ::umask(077);
    const std::string data = options.data_folder.empty() ? default_data_folder() : options.data_folder;
    if (!make_folder(data, error)) return fail(error);
    auto store = open_store(options.database_url, data, error);
    if (!store) return fail(error);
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
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    const int threads = options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    // A slow client is dropped when it sends nothing for this long, and idle connections close.
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(1000);
    // Headers and body go out as two writes: without this, Nagle holds the body for the ACK.
    server.set_tcp_nodelay(true);
    install_routes(server, *store, *secret, options);
    // The library listens with a backlog of 5, which drops connections when many players arrive at
    // once; a second listen() on the same socket raises it.
    int listening = -1;
    server.set_socket_options([&listening](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
        if (port < 0) return fail("cannot listen on " + options.host);
    } else if (!server.bind_to_port(options.host, port)) {
        return fail("cannot listen on " + options.host + ":" + std::to_string(port));
    }
    if (listening >= 0) ::listen(listening, SOMAXCONN);
    std::printf("kelvaran-server: listening on http://%s:%d/\n", options.host.c_str(), port);
    std::fflush(stdout);
    std::thread stopper([&server, stopping] {
        int signal_number = 0;
        sigwait(&stopping, &signal_number);
        std::fprintf(stderr, "kelvaran-server: stopping: finishing the requests in flight\n");
        server.stop();
    });
    server.listen_after_bind();
    stopper.join();
    return 0;
}
