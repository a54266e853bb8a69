/*
 * Serves HTTP/1.1 with one event loop a thread; a connection stays on the loop it was given when
 * accepted. Its Session waits for a byte, reads the headers, lets the routes answer early or limit
 * the body, reads the body, calls the handler and writes the answer, then waits again or drains
 * and closes. Pending callbacks hold a shared pointer to the Session, and it ends when the last
 * one lets go. The loops share State, whose mutex guards the session map and the address counts.
 * listen() must succeed before run(), which returns after stop() once the connections have closed.
 */
#include "http/http_server.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Headers beyond this are refused (431): a request needs a few hundred bytes.
constexpr std::size_t HTTP_HEADER_LIMIT = 16384;
// After refusing a body, this much more of it is read and dropped so the answer is not lost to a
// reset; the rest never is.
constexpr std::size_t HTTP_DRAIN_LIMIT = 256u << 10;
// Whichever comes first, this time or the byte limit above, ends the drain.
constexpr int HTTP_DRAIN_SECONDS = 2;
// Descriptors kept back from connections: the store, the replays' pipes, the page's files.
constexpr int HTTP_SPARE_DESCRIPTORS = 256;

using Clock = std::chrono::steady_clock;

class Session;

}  // namespace

// Once the loops run, next_loop, the acceptor and its retry timer are used from the first loop
// alone and need no lock; `mutex` guards `sessions` and `per_address`, which connections on other
// loops change too.
struct HttpServer::State {
    HttpRoutes routes;
    HttpLimits limits;
    TrustedProxies proxies;
    // One event loop a thread, each with connections of its own: no lock between them on the way
    // of a request. The first also accepts.
    net::io_context io{1};
    std::vector<std::unique_ptr<net::io_context>> more_loops;
    // Keeps a loop that has no connection yet from returning out of run(). The first loop needs
    // none: its pending accept or retry keeps it busy.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keep_running;
    std::size_t next_loop = 0;
    tcp::acceptor acceptor{io};
    net::steady_timer retry_accept{io};
    std::atomic<bool> stopping{false};
    int port = 0;

    std::mutex mutex;
    // Weak, so that being listed here does not keep a finished connection alive; the Session's
    // destructor removes its own entry.
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
    // Raised when a connection is accepted, lowered in the Session's destructor, and dropped at 0,
    // so it holds just the addresses connected now.
    std::unordered_map<std::string, int> per_address;

    State(HttpRoutes r, HttpLimits l, TrustedProxies p) : routes(std::move(r)), limits(l), proxies(std::move(p)) {}
};

namespace {

void log_refusal(const std::string& address, const std::string& what, int status, const std::string& why) {
    std::fprintf(stderr, "kelvaran-server: %s %s: %d %s\n", address.c_str(), what.c_str(), status, why.c_str());
}

bool known_method(const std::string& method) { return method == "GET" || method == "HEAD" || method == "POST"; }

// Closes afterwards because part of the refused request may still be unread. `why` goes between
// the quotes as it stands, so it must need no JSON escaping.
ServerResponse plain_refusal(int status, const std::string& why, const std::string& body = "") {
    ServerResponse res;
    res.status = status;
    res.set_content(body.empty() ? "{\"error\": \"" + why + "\"}" : body, "application/json");
    res.close = true;
    return res;
}

class Session : public std::enable_shared_from_this<Session> {
public:
    // accept_next has already counted `address`, and the destructor gives that count back. The
    // error code keeps a peer that has already gone from throwing here.
    Session(tcp::socket socket, net::io_context& loop, HttpServer::State& server, std::string address)
        : stream_(std::move(socket)),
          idle_(stream_.get_executor()),
          loop_(loop),
          server_(server),
          address_(std::move(address)) {
        boost::system::error_code ignored;
        peer_ = stream_.socket().remote_endpoint(ignored).address();
    }

    // Runs on whichever thread drops the last reference, hence the lock.
    ~Session() {
        std::lock_guard lock(server_.mutex);
        server_.sessions.erase(this);
        if (--server_.per_address[address_] <= 0) server_.per_address.erase(address_);
    }

    void start() {
        {
            // Done here and not in the constructor, since weak_from_this() works only once a
            // shared_ptr owns the object.
            std::lock_guard lock(server_.mutex);
            server_.sessions.emplace(this, weak_from_this());
        }
        // start() is called on the accepting loop; this moves the work to the connection's own.
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->wait_for_request(); });
    }

    net::any_io_executor executor() { return stream_.get_executor(); }

    // The server is stopping: a connection between requests closes now, one in a request after it.
    void stop() {
        // Must run on the connection's loop, as these fields have no lock. In the later phases the
        // flag is enough: write() or wait_for_request() sees it and closes.
        stopping_ = true;
        if (phase_ == Phase::idle || phase_ == Phase::headers) close();
    }

private:
    enum class Phase { idle, headers, body, handling, writing, closing };

    // An idle connection waits for its next byte with no buffer and no parser.
    void wait_for_request() {
        // Catches a stop that came while the last answer was being written, after write() had
        // decided to keep the connection.
        if (stopping_) return close();
        // The last read may have taken in the start of the next request; waiting on the socket
        // would not notice bytes already here.
        if (buffer_.size() > 0) return read_headers();
        buffer_.shrink_to_fit();
        phase_ = Phase::idle;
        idle_.expires_after(std::chrono::seconds(server_.limits.idle_seconds));
        // Cancelling the timer also calls this, with an error, so only a real expiry closes.
        idle_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
            if (!ec) self->close();
        });
        // Waits for readiness without reading, so no buffer is needed. A client closing its end
        // wakes it too, and read_headers() then finds the end of the stream.
        stream_.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](boost::system::error_code ec) {
            self->idle_.cancel();
            if (ec || self->phase_ == Phase::closing) return self->close();
            self->read_headers();
        });
    }

    void read_headers() {
        phase_ = Phase::headers;
        // A parser takes a single message, so each request gets a new one.
        parser_.emplace();
        parser_->header_limit(HTTP_HEADER_LIMIT);
        // The route's limit is set once the headers say which route; a length over it never gets that far.
        parser_->body_limit(boost::none);
        // Set once for the whole header read: sending a few bytes at a time does not extend it.
        stream_.expires_after(std::chrono::seconds(server_.limits.header_seconds));
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_headers(ec); });
    }

    void on_headers(beast::error_code ec) {
        // A client that hangs up, even halfway through its headers, is gone: nothing to answer.
        if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
            ec == net::error::operation_aborted || ec == beast::error::timeout || ec == net::error::connection_reset ||
            phase_ == Phase::closing) {
            if (ec == beast::error::timeout) log_refusal(address_, "(headers)", 408, "the request took too long");
            return close();
        }
        if (ec == http::error::header_limit) return refuse_now(431, "the request's headers are too large");
        if (ec) return refuse_now(400, "the request is not well-formed HTTP");

        auto& head = parser_->get();
        request_ = std::make_shared<ServerRequest>();
        ServerRequest& req = *request_;
        req.method = std::string(head.method_string());
        const std::string target(head.target());
        // Kept for the log, with a long target cut to 200 characters.
        what_ = req.method + " " + target.substr(0, 200);
        if (!known_method(req.method)) return refuse_now(501, "this server answers GET, HEAD and POST only");
        // With both, a proxy in front and this server could disagree on where the body ends.
        if (head.count(http::field::content_length) && head.count(http::field::transfer_encoding))
            return refuse_now(400, "a request has a Content-Length or a Transfer-Encoding, not both");
        const std::size_t question = target.find('?');
        // Split at the first '?' before decoding, so "%3F" stays in the path. A '+' is a space in
        // the query alone: "/a+b?x=a+b" gives the path "/a+b" and x as "a b".
        if (target.empty() || target[0] != '/' || !percent_decode(target.substr(0, question), false, req.path) ||
            (question != std::string::npos && !parse_query(target.substr(question + 1), req.params)))
            return refuse_now(400, "the request's path is not acceptable");
        // Lower-cased to suit get_header_value. "Accept-Encoding: gzip" followed by
        // "accept-encoding: br" becomes one entry, "gzip, br".
        for (const auto& field : head) {
            std::string name(field.name_string());
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            auto [it, fresh] = req.headers.try_emplace(name, std::string(field.value()));
            if (!fresh) it->second += ", " + std::string(field.value());
        }
        // Needs the joined headers above, and comes before the routes are asked anything, so they
        // see the client's address.
        req.remote_addr = server_.proxies.client_of(peer_, req.get_header_value("X-Forwarded-For"));
        // Copied out because dispatch() drops the parser before the answer is written.
        head_only_ = req.method == "HEAD";
        keep_alive_ = head.keep_alive();

        ServerResponse early;
        if (server_.routes.before_body(req, early)) {
            // With a body still unread the connection cannot be kept: its bytes would be taken for
            // the next request.
            early.close = early.close || !parser_->is_done();
            return write(std::move(early));
        }
        const std::size_t limit = server_.routes.body_limit(req);
        // A declared length is refused before the body is read. A chunked body has none, so the
        // parser's limit below stops it in on_body().
        if (head.has_content_length() && *parser_->content_length() > limit) return refuse_too_large();
        parser_->body_limit(limit);
        // No body to wait for, as with a usual GET.
        if (parser_->is_done()) return dispatch();
        // The client holds its body back until told to go on, which happens after the limit check,
        // so one declared too large need not be sent.
        if (beast::iequals(head[http::field::expect], "100-continue")) {
            // Static because the buffer must outlive the asynchronous write.
            static const std::string go_on = "HTTP/1.1 100 Continue\r\n\r\n";
            stream_.expires_after(std::chrono::seconds(server_.limits.write_seconds));
            return net::async_write(stream_, net::buffer(go_on),
                                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                        if (ec) return self->close();
                                        self->read_body();
                                    });
        }
        read_body();
    }

    void read_body() {
        // on_body() comes back here after each piece, and the start must stay that of the first.
        if (phase_ != Phase::body) {
            phase_ = Phase::body;
            body_begun_ = Clock::now();
        }
        // Each byte buys the body more time at the least rate: a client dripping it is dropped.
        const double got = static_cast<double>(parser_->get().body().size());
        // Counted from the body's start, so it is the average rate that matters. With a grace of
        // 10 seconds and 1000 bytes a second, say, 49,999 bytes received put the deadline 10 + 50
        // = 60 seconds after the start.
        stream_.expires_at(body_begun_ + std::chrono::seconds(server_.limits.body_grace_seconds) +
                           std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>((got + 1) / server_.limits.body_bytes_per_second)));
        // Reads some and returns, unlike a full read, so that the deadline is worked out again as
        // bytes arrive.
        http::async_read_some(stream_, buffer_, *parser_,
                              [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
    }

    void on_body(beast::error_code ec) {
        if (phase_ == Phase::closing) return close();
        if (ec == http::error::body_limit) return refuse_too_large();
        if (ec == beast::error::timeout) return refuse_now(408, "the request's body came too slowly");
        // The client went away in the middle of its body, so there is no one to answer.
        if (ec == http::error::end_of_stream || ec == http::error::partial_message || ec == net::error::eof ||
            ec == net::error::connection_reset)
            return close();
        if (ec) return refuse_now(400, "the request's body is not well-formed");
        if (!parser_->is_done()) return read_body();
        dispatch();
    }

    void dispatch() {
        phase_ = Phase::handling;
        // The body's deadline must not run on while the handler works; write() sets a new one.
        stream_.expires_never();
        // Moved out before the reset, which destroys the parser's message.
        request_->body = std::move(parser_->get().body());
        parser_.reset();
        // An answer still to come (an upload in the replay queue) keeps the server running.
        work_.emplace(loop_.get_executor());
        auto self = shared_from_this();
        // May be called from another thread: the answer is passed to the connection's loop. Called
        // on that loop, it starts writing before it returns. It holds the Session, so the
        // connection outlives a slow handler. A request takes one answer, as write() refills the
        // same members.
        Respond respond = [self](ServerResponse res) {
            net::dispatch(self->stream_.get_executor(),
                          [self, res = std::move(res)]() mutable { self->write(std::move(res)); });
        };
        // Catches what the handler throws before it returns; work it hands to another thread must
        // answer for its own failures.
        try {
            server_.routes.handle(request_, respond);
        } catch (const std::exception& e) {
            log_refusal(address_, what_, 500, e.what());
            write(plain_refusal(500, "the server failed to answer that"));
        }
    }

    void refuse_now(int status, const std::string& why, const std::string& body = "") {
        // `what_` is still empty when the headers themselves could not be read.
        log_refusal(address_, what_.empty() ? "(request)" : what_, status, why);
        ServerResponse res = plain_refusal(status, why, body);
        write(std::move(res));
    }

    // A body over its route's limit; the route says what that means to its client.
    void refuse_too_large() {
        // Needs request_ filled in, since the limit depends on the route; both callers come after
        // that. A limit of 4096 bytes reads as 4 KiB.
        const ServerRequest& req = *request_;
        const std::string why =
            "the request is larger than " + std::to_string(server_.routes.body_limit(req) / 1024) + " KiB";
        // An empty text makes plain_refusal() write its usual JSON error.
        refuse_now(413, why, server_.routes.refusal_body ? server_.routes.refusal_body(req, 413, why) : "");
    }

    // Handler answers, early answers and refusals all leave through here, on the connection's
    // loop.
    void write(ServerResponse res) {
        phase_ = Phase::writing;
        // The message below only points into these bytes, so this reference must last until the
        // write is over.
        out_body_ = res.body;
        out_.emplace(static_cast<http::status>(res.status), 11);
        for (const auto& [name, value] : res.headers) out_->set(name, value);
        // These statuses carry no body, so no Content-Length is sent with them.
        const bool empty = res.status == 304 || res.status == 204 || res.status < 200;
        // A HEAD request gets the length its GET would have, without the bytes.
        if (!empty) out_->content_length(out_body_->size());
        if (!head_only_ && !empty)
            out_->body() = http::span_body<const char>::value_type(out_body_->data(), out_body_->size());
        // Decided before sending, since the headers must tell the client whether the connection
        // stays open.
        closing_after_ = res.close || !keep_alive_ || stopping_;
        out_->keep_alive(!closing_after_);
        stream_.expires_after(std::chrono::seconds(server_.limits.write_seconds));
        http::async_write(stream_, *out_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_written(ec); });
    }

    void on_written(beast::error_code ec) {
        // The message goes before the body it points into.
        out_.reset();
        out_body_.reset();
        request_.reset();
        // Lets the loop end, if the server is stopping, once this connection is done.
        work_.reset();
        head_only_ = false;
        // Cleared so that a refusal of the next request's headers is not logged under this one.
        what_.clear();
        if (ec) return close();
        if (closing_after_) return linger();
        wait_for_request();
    }

    // Says it is done sending, then drops what the client still sends for a moment, so a refusal
    // sent before its body was read reaches the client instead of being lost to a reset.
    void linger() {
        phase_ = Phase::closing;
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        // One deadline for the whole drain: drain() does not renew it, so a slow sender cannot
        // hold the connection longer.
        stream_.expires_after(std::chrono::seconds(HTTP_DRAIN_SECONDS));
        drain();
    }

    void drain() {
        stream_.async_read_some(net::buffer(scratch_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->drained_ += n;
                                    // The client closing its end and the deadline both arrive here
                                    // as errors.
                                    if (ec || self->drained_ >= HTTP_DRAIN_LIMIT) return self->close();
                                    self->drain();
                                });
    }

    // Can be called again without effect. Closing cancels the pending operations, and their
    // callbacks see the closing phase and come back here.
    void close() {
        phase_ = Phase::closing;
        idle_.cancel();
        beast::error_code ignored;
        stream_.socket().close(ignored);
    }

    // Declared before idle_, which takes its executor from it during construction.
    beast::tcp_stream stream_;
    net::steady_timer idle_;
    net::io_context& loop_;
    HttpServer::State& server_;
    std::string address_;  // the peer's, for the cap on connections
    net::ip::address peer_;
    // Carried from one request to the next, as it may hold bytes of the one that follows.
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<ServerRequest> request_;
    std::string what_;  // "METHOD target", for the log
    Phase phase_ = Phase::idle;
    bool stopping_ = false;
    bool keep_alive_ = true;
    bool head_only_ = false;
    bool closing_after_ = false;
    Clock::time_point body_begun_;
    // Held from dispatch() to on_written(): while a handler works elsewhere the loop has no
    // operation pending for this connection.
    std::optional<net::executor_work_guard<net::io_context::executor_type>> work_;
    std::shared_ptr<const std::string> out_body_;
    std::optional<http::response<http::span_body<const char>>> out_;
    std::array<char, 8192> scratch_{};
    std::size_t drained_ = 0;
};

int descriptor_room() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return 1024;
    // Connections are descriptors: take all the system lets this process have.
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
    }
    // A limit of 4096 leaves 4096 - 256 = 3840 connections. The cap of 1 << 24 lets an unlimited
    // value fit an int, and the floor of 64 holds when the limit is smaller than the spare part.
    const auto room = static_cast<long long>(std::min<rlim_t>(files.rlim_cur, 1 << 24)) - HTTP_SPARE_DESCRIPTORS;
    return static_cast<int>(std::max(64LL, room));
}

// Starts one accept, whose callback starts the next, so a single one is pending at a time.
void accept_next(HttpServer::State& server) {
    // Connections go to the loops in turn.
    const std::size_t loops = server.more_loops.size() + 1;
    // With three loops, counts 0, 1, 2 and 3 go to io, more_loops[0], more_loops[1] and io again.
    net::io_context& loop =
        server.next_loop % loops == 0 ? server.io : *server.more_loops[server.next_loop % loops - 1];
    ++server.next_loop;
    // The new socket belongs to the chosen loop, while this callback runs on the acceptor's, the
    // first.
    server.acceptor.async_accept(loop, [&server, &loop](beast::error_code ec, tcp::socket socket) {
        // Closing the acceptor wakes this callback too; returning here ends the chain of accepts.
        if (server.stopping) return;
        if (ec) {
            // Out of descriptors or memory for a moment: try again shortly rather than spin.
            server.retry_accept.expires_after(std::chrono::milliseconds(50));
            server.retry_accept.async_wait([&server](beast::error_code wait) {
                if (!wait) accept_next(server);
            });
            return;
        }
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        const auto peer = socket.remote_endpoint(ignored).address();
        const std::string address = peer.to_string();
        bool room = true;
        {
            std::lock_guard lock(server.mutex);
            const int open = static_cast<int>(server.sessions.size());
            // Adds a 0 for a new address, which is taken out again below if the connection is
            // refused.
            int& here = server.per_address[address];
            // A trusted proxy brings many clients from one address, so only the total limits it.
            room = open < server.limits.connections &&
                   (here < server.limits.connections_per_address || server.proxies.trusts(peer));
            if (room)
                ++here;
            else if (here == 0)
                server.per_address.erase(address);
        }
        if (room) {
            // The count was raised above, under the same lock as the check; from here the
            // Session's destructor owes it back.
            std::make_shared<Session>(std::move(socket), loop, server, address)->start();
        } else {
            // The socket is new and its send buffer empty: this short answer goes out at once.
            static const std::string busy =
                "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\nRetry-After: 5\r\n\r\n";
            // Non-blocking, so a refused client cannot hold up the accepting loop.
            socket.non_blocking(true, ignored);
            socket.write_some(net::buffer(busy), ignored);
            socket.close(ignored);
        }
        accept_next(server);
    });
}

}  // namespace

HttpServer::HttpServer(HttpRoutes routes, HttpLimits limits, TrustedProxies proxies)
    : state_(std::make_shared<State>(std::move(routes), limits, std::move(proxies))) {
    // A limit of 0 or less means as many as the descriptors allow.
    if (state_->limits.connections <= 0) state_->limits.connections = descriptor_room();
}

HttpServer::~HttpServer() {
    // The routes go first, and with them the replay queue, which finishes its checks: an upload's
    // answer must still find the event loop of its connection, which goes with the rest after.
    state_->routes = HttpRoutes{};
}

// `host` must be a numeric address, as no name is looked up. Later steps are skipped after a
// failure, so `error` tells of the first one.
bool HttpServer::listen(const std::string& host, int port, std::string& error) {
    beast::error_code ec;
    const auto address = net::ip::make_address(host, ec);
    if (ec) return error = "cannot listen on " + host + ": not an IP address", false;
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    auto& acceptor = state_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    // Lets a restarted server bind while connections of the one before still linger in the system.
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) return error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message(), false;
    // Read back from the socket, so that after asking for port 0 port() gives the one the system
    // chose.
    state_->port = acceptor.local_endpoint().port();
    return true;
}

int HttpServer::port() const { return state_->port; }

// The calling thread runs the first loop, so 4 threads means 3 more; 1 or less leaves just the
// caller's.
void HttpServer::run(int threads) {
    for (int i = 1; i < threads; ++i) {
        state_->more_loops.push_back(std::make_unique<net::io_context>(1));
        state_->keep_running.push_back(net::make_work_guard(*state_->more_loops.back()));
    }
    // Comes after the loops are made, as accept_next() counts them to share out connections, and
    // before io.run(), which would return at once with nothing to do.
    accept_next(*state_);
    std::vector<std::thread> more;
    for (auto& loop : state_->more_loops) more.emplace_back([&loop] { loop->run(); });
    state_->io.run();
    for (auto& thread : more) thread.join();
}

void HttpServer::stop() {
    auto state = state_;
    // Posted, so that the acceptor and the work guards are touched on the first loop, whichever
    // thread calls stop().
    net::post(state->io, [state] {
        // Set before the close, so the woken accept callback returns instead of trying again.
        state->stopping = true;
        beast::error_code ignored;
        state->acceptor.close(ignored);
        state->retry_accept.cancel();
        // Each loop ends once its last connection has closed.
        state->keep_running.clear();
        // Outlives the lock below: if one of these turned out to be the last reference, the
        // Session's destructor would need the same mutex.
        std::vector<std::shared_ptr<Session>> open;
        {
            std::lock_guard lock(state->mutex);
            for (auto& [raw, weak] : state->sessions)
                if (auto session = weak.lock()) open.push_back(std::move(session));
        }
        for (auto& session : open) {
            // Handed to each connection's own loop, which alone uses its phase and socket.
            net::post(session->executor(), [session] { session->stop(); });
        }
    });
}
