// The server's HTTP edges, spoken by hand on raw sockets where a client library would hide the fault.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "server_process.h"

namespace {

// The HTTP layer does not depend on the store: SQLite in a folder of the test's own.
class ServerHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvaran-http-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        if (HasFailure() && server) std::fprintf(stderr, "server log:\n%s", server->log().c_str());
        server.reset();
        std::filesystem::remove_all(folder);
    }
    // The server's data folder is also its --web folder (ServerProcess sets both).
    void start(const std::vector<std::string>& options = {"--rate", "0"}) {
        server = std::make_unique<ServerProcess>(folder / "state", options);
    }
    void write_file(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(folder / "state");
        std::ofstream(folder / "state" / name, std::ios::binary) << text;
    }

    std::filesystem::path folder;
    std::unique_ptr<ServerProcess> server;
};

std::string status_line(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

std::string gunzip(const std::string& bytes) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    std::string out(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// Requests a library would never send: each is answered at once with its status, the server
// waiting neither for a body nor for a timeout.
TEST_F(ServerHttpTest, MalformedAndRefusedRequestsAreAnsweredAtOnce) {
    write_file("index.html", "<!DOCTYPE html><title>page</title>");
    start();
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    const Case cases[] = {
        {"an unknown method", "PATCH /api/daily HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 501"},
        {"both a length and chunks",
         "POST /api/players HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
         "HTTP/1.1 400"},
        {"an encoded NUL in the path", "GET /index.html%00.png HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400"},
        {"a NUL in the path", std::string("GET /index.html\0.png HTTP/1.1\r\nHost: x\r\n\r\n", 42), "HTTP/1.1 400"},
        {"a broken escape", "GET /index%zz.html HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400"},
        {"headers past their limit", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431"},
        {"a declared length over the limit", "POST /api/players HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n",
         "HTTP/1.1 413"},
        {"not HTTP at all", "HELLO\r\n\r\n", "HTTP/1.1 400"},
    };
    for (const Case& c : cases) {
        const auto begun = std::chrono::steady_clock::now();
        const std::string answer = raw_exchange(server->port(), c.request, 5);
        EXPECT_EQ(status_line(answer).rfind(c.status, 0), 0u) << c.what << ": " << answer;
        // The connection is closed behind the refusal, not left to a read timeout.
        EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(4)) << c.what;
    }
    ApiClient client{server->port(), ""};
    EXPECT_EQ(client.get("/index.html").status, 200);
}

// A chunked body is limited as it is read: the refusal comes after a few KiB, long before a MiB.
TEST_F(ServerHttpTest, AChunkedBodyOverTheLimitIs413BeforeItIsAllSent) {
    start();
    for (const char* path : {"/api/players", "/api/runs?ticket=00000000000000000000000000000000"}) {
        RawConnection connection(server->port());
        ASSERT_TRUE(connection.send(std::string("POST ") + path +
                                    " HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\n"
                                    "Transfer-Encoding: chunked\r\n\r\n"));
        const std::string chunk = "4000\r\n" + std::string(0x4000, 'x') + "\r\n";
        std::string answer;
        std::size_t sent = 0;
        // Up to 4 MiB, 16 KiB a chunk: more than either limit, checked for an answer after each.
        while (sent < (4u << 20) && answer.empty() && connection.send(chunk)) {
            sent += 0x4000;
            answer = connection.receive(sent % (256u << 10) == 0 ? 50 : 0);
        }
        answer += connection.receive(2000, [](const std::string& got) { return got.find("KiB") != std::string::npos; });
        EXPECT_EQ(status_line(answer), "HTTP/1.1 413 Payload Too Large") << path << ": " << answer;
        EXPECT_LT(sent, 3u << 20) << path << ": the body was read to its end";
    }
}

// Three requests in one write get three answers, in their order, on the one connection.
TEST_F(ServerHttpTest, PipelinedRequestsAreAnsweredInOrder) {
    start();
    RawConnection connection(server->port());
    ASSERT_TRUE(
        connection.send("GET /api/daily HTTP/1.1\r\nHost: x\r\n\r\n"
                        "GET /api/board?date=nope HTTP/1.1\r\nHost: x\r\n\r\n"
                        "HEAD /api/board HTTP/1.1\r\nHost: x\r\n\r\n"
                        "GET /api/daily HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const std::string answer = connection.receive(5000);
    std::vector<std::string> statuses;
    for (std::size_t at = answer.find("HTTP/1.1 "); at != std::string::npos; at = answer.find("HTTP/1.1 ", at + 1))
        statuses.push_back(answer.substr(at + 9, 3));
    EXPECT_EQ(statuses, (std::vector<std::string>{"200", "400", "200", "200"})) << answer;
    EXPECT_TRUE(connection.closed_within(2000));
    // HEAD says the length of the board it does not send: the next answer follows its headers.
    const std::size_t head = answer.find("HTTP/1.1 200", answer.find("HTTP/1.1 400"));
    const std::size_t after = answer.find("\r\n\r\n", head) + 4;
    EXPECT_EQ(answer.compare(after, 9, "HTTP/1.1 "), 0) << answer;
    EXPECT_NE(answer.find("Content-Length: ", head), std::string::npos);
}

// Idle connections and clients that drip their requests cost no worker: a new request is answered
// while they are open, and the drippers are dropped once their request's deadline is past.
TEST_F(ServerHttpTest, IdleAndDrippingClientsDoNotStarveANewRequest) {
    start({"--rate", "0", "--threads", "2", "--connections-per-address", "1000"});
    std::vector<std::unique_ptr<RawConnection>> idle, dripping;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server->port()));
        // Kept alive after one answer, then silent.
        ASSERT_TRUE(idle.back()->send("GET /api/daily HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    for (auto& connection : idle)
        connection->receive(5000, [](const std::string& got) { return got.find("}") != std::string::npos; });
    for (int i = 0; i < 100; ++i) {
        dripping.push_back(std::make_unique<RawConnection>(server->port()));
        dripping.back()->send("GET /api/board HTTP/1.1\r\n");
    }
    const auto begun = std::chrono::steady_clock::now();
    bool answered_while_dripping = false;
    while (std::chrono::steady_clock::now() - begun < std::chrono::seconds(20)) {
        bool any_open = false;
        for (auto& connection : dripping) {
            if (connection->send("X")) any_open = true;
        }
        if (!answered_while_dripping) {
            ApiClient client{server->port(), ""};
            const Reply board = client.get("/api/board");
            EXPECT_EQ(board.status, 200) << board.text;
            answered_while_dripping = board.status == 200;
        }
        if (!any_open) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(answered_while_dripping);
    // The header deadline (10 s) closed every dripping request though bytes kept coming.
    for (auto& connection : dripping) EXPECT_TRUE(connection->closed_within(1000));
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(18));
    EXPECT_FALSE(idle.front()->closed_within(0)) << "an idle keep-alive lasts longer than a request";
}

// One address holds a bounded number of connections; a trusted proxy is not capped, and only its
// X-Forwarded-For names the client the rate limits count.
TEST_F(ServerHttpTest, ConnectionsPerAddressAreCappedAndOnlyTrustedProxiesNameTheClient) {
    start({"--rate", "1", "--connections-per-address", "3"});
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 3; ++i) open.push_back(std::make_unique<RawConnection>(server->port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(status_line(raw_exchange(server->port(), "GET /api/daily HTTP/1.1\r\nHost: x\r\n\r\n", 2)),
              "HTTP/1.1 503 Service Unavailable");
    open.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto name = [&](const std::string& forwarded_for) {
        return http_request(server->port(), "POST", "/api/players",
                            {{"Content-Type", "application/json"}, {"X-Forwarded-For", forwarded_for}},
                            R"({"name": "Ann"})")
            .status;
    };
    // Not trusted: the header is ignored and the one address has used its one request.
    EXPECT_EQ(name("203.0.113.5"), 201);
    EXPECT_EQ(name("203.0.113.6"), 429);

    start({"--rate", "1", "--connections-per-address", "3", "--trust-proxy", "127.0.0.0/8"});
    for (int i = 0; i < 5; ++i) open.push_back(std::make_unique<RawConnection>(server->port()));
    EXPECT_EQ(name("203.0.113.5"), 201);
    EXPECT_EQ(name("203.0.113.5"), 429);
    // The client is the last address not a proxy's; what it put left of that is its own claim.
    EXPECT_EQ(name("198.51.100.1, 203.0.113.5"), 429);
    EXPECT_EQ(name("203.0.113.6, 127.0.0.1"), 201);

    std::string output;
    EXPECT_EQ(run_server_command({"--trust-proxy", "10.0.0.0/99"}, output), 2);
    EXPECT_NE(output.find("CIDR"), std::string::npos) << output;
}

// Answers are compressed once, tagged per encoding, and revalidated by their tags.
TEST_F(ServerHttpTest, BoardsAndPageFilesAreCompressedTaggedAndRevalidated) {
    std::string script;
    for (int i = 0; i < 400; ++i)
        script += "function f" + std::to_string(i) + "() { return " + std::to_string(i) + "; }\n";
    write_file("game.js", script);
    write_file("sw.js", "self.addEventListener('fetch', () => {});\n");
    start();
    struct Case {
        const char* path;
        const char* accept;
        const char* encoding;
        const char* cache;  // the start of its Cache-Control
    };
    const Case cases[] = {
        // An empty board is smaller as it is than compressed: it goes out plain.
        {"/api/board", "gzip, br", "", "public, max-age=1, s-maxage=1, stale-while-revalidate"},
        {"/board", "gzip, deflate, br", "br", "public, max-age=1"},
        {"/board", "gzip", "gzip", "public, max-age=1"},
        {"/board", "br;q=0, gzip", "gzip", "public, max-age=1"},
        {"/board", "", "", "public, max-age=1"},
        {"/board/2020-02-29", "br", "br", "public, max-age=86400, immutable"},
        {"/game.js", "gzip, br", "br", "public, no-cache"},
        {"/game.js", "identity", "", "public, no-cache"},
        {"/sw.js", "", "", "no-store"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> headers;
        if (*c.accept) headers["Accept-Encoding"] = c.accept;
        const Reply first = http_request(server->port(), "GET", c.path, headers);
        ASSERT_EQ(first.status, 200) << c.path << " " << c.accept;
        EXPECT_EQ(first.header("content-encoding"), c.encoding) << c.path << " " << c.accept;
        EXPECT_EQ(first.header("cache-control").rfind(c.cache, 0), 0u)
            << c.path << ": " << first.header("cache-control");
        if (std::string(c.encoding) == "gzip") {
            EXPECT_EQ(gunzip(first.text), http_request(server->port(), "GET", c.path).text);
        }
        const std::string etag = first.header("etag");
        ASSERT_EQ(etag.front(), '"') << c.path << ": a strong tag";
        headers["If-None-Match"] = etag;
        const Reply again = http_request(server->port(), "GET", c.path, headers);
        EXPECT_EQ(again.status, 304) << c.path << " " << c.accept;
        EXPECT_TRUE(again.text.empty());
        EXPECT_EQ(again.header("etag"), etag);
    }
    const Reply plain = http_request(server->port(), "GET", "/game.js");
    const Reply gz = http_request(server->port(), "GET", "/game.js", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(plain.text, script);
    EXPECT_EQ(gunzip(gz.text), script);
    EXPECT_EQ(gz.header("vary"), "Accept-Encoding");
    EXPECT_NE(plain.header("etag"), gz.header("etag")) << "each encoding has its own strong tag";
    // A changed file is read again.
    write_file("game.js", "changed();\n");
    EXPECT_EQ(http_request(server->port(), "GET", "/game.js").text, "changed();\n");
}

// --web serves what is inside its folder and nothing a link or a path reaches outside it.
TEST_F(ServerHttpTest, PageFilesNeverComeFromOutsideTheWebFolder) {
    std::ofstream(folder / "outside.txt") << "not for the web";
    write_file("inside.txt", "for the web");
    std::filesystem::create_symlink(folder / "outside.txt", folder / "state" / "link.txt");
    std::filesystem::create_directory_symlink(folder, folder / "state" / "up");
    start();
    struct Case {
        const char* target;
        int status;
    };
    const Case cases[] = {
        {"/inside.txt", 200},     {"/link.txt", 404},           {"/up/outside.txt", 404},
        {"/../outside.txt", 404}, {"/%2e%2e/outside.txt", 404}, {"/.hidden", 404},
    };
    for (const Case& c : cases) {
        const std::string answer = raw_exchange(
            server->port(), std::string("GET ") + c.target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 5);
        EXPECT_EQ(status_line(answer).substr(0, 12), "HTTP/1.1 " + std::to_string(c.status))
            << c.target << ": " << answer;
        EXPECT_EQ(answer.find("not for the web"), std::string::npos) << c.target;
    }
}

}  // namespace
