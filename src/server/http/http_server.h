#pragma once
// The server's HTTP/1.1 transport over Asio and Beast: every connection is a socket and a few
// buffers, never a thread, so idle and slow clients cost memory only. Each request has a deadline
// for its headers and a least rate for its body; bodies are limited as they are read, chunked or
// not; pipelined requests are answered in order.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "http/http_message.h"
#include "http/trusted_proxies.h"

struct HttpLimits {
    int header_seconds = 10;      // from a request's first byte to its last header
    int idle_seconds = 30;        // a kept-alive connection with no request
    int body_grace_seconds = 10;  // a body has this long, and more at the least rate below
    double body_bytes_per_second = 16384;
    int write_seconds = 30;             // to send an answer
    int connections_per_address = 256;  // trusted proxies go without this cap
    int connections = 0;                // 0: what the descriptor limit allows
};

struct HttpRoutes {
    // Answers a whole request; called on a connection's thread, it may answer later from another.
    HttpHandler handle;
    // The largest body the request may carry, from its method and path.
    std::function<std::size_t(const ServerRequest&)> body_limit;
    // Looks at a request before its body is read; true when it has answered in `res` already.
    std::function<bool(const ServerRequest&, ServerResponse&)> before_body;
    // The JSON body of a refusal the transport makes of a request whose route it knows (a body over
    // its limit), saying `why`; unset or "", the error alone.
    std::function<std::string(const ServerRequest&, int status, const std::string& why)> refusal_body;
};

class HttpServer {
public:
    HttpServer(HttpRoutes routes, HttpLimits limits, TrustedProxies proxies);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens (port 0 picks a free one); false with a one-line reason.
    bool listen(const std::string& host, int port, std::string& error);
    int port() const;
    // Serves on this many threads until stop(); requests in flight are answered first.
    void run(int threads);
    // Stops taking connections and closes idle ones; safe from any thread.
    void stop();

    struct State;

private:
    std::shared_ptr<State> state_;
};
