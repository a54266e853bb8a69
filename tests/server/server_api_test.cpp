// The API a game client speaks, against the real server on SQLite.
#include <chrono>
#include <thread>

#include "run_recorder.h"
#include "server_fixture.h"

namespace {

// A first ticket is ranked and its run goes on the board with what the replay shows; a later
// ticket is practice, kept but never ranked; a ticket takes one run.
TEST_P(ServerTest, ARankedRunReachesBothBoardsAndAPracticeRunNeither) {
    start();
    ApiClient ann = player("Ann");
    const Reply first = ann.ticket();
    ASSERT_EQ(first.status, 201) << first.text;
    EXPECT_TRUE(first.body["ranked"].get<bool>());
    EXPECT_EQ(first.body["ticket"].get<std::string>().size(), 32u);
    EXPECT_EQ(first.body["date"], ann.get("/api/daily").body["date"]);
    EXPECT_EQ(first.body["closes"], ann.get("/api/daily").body["closes"]);
    const Reply second = ann.ticket();
    EXPECT_FALSE(second.body["ranked"].get<bool>());
    EXPECT_EQ(second.body["seed"], first.body["seed"]);
    EXPECT_NE(second.body["nonce"], first.body["nonce"]) << "each ticket plays a game of its own";

    const std::string& run = walked_game(first);
    const Reply ranked = ann.upload(first.body["ticket"], run);
    ASSERT_EQ(ranked.status, 201) << ranked.text;
    EXPECT_TRUE(ranked.body["ranked"].get<bool>());
    EXPECT_EQ(ranked.body["rank"], 1);
    EXPECT_GT(ranked.body["score"].get<int>(), 0);
    EXPECT_EQ(ranked.body["level"], 2);
    const std::string date = first.body["date"];
    EXPECT_EQ(ranked.body["board"], "/board/" + date);
    const std::string replay = ranked.body["replay"];

    const Reply practice = ann.upload(second.body["ticket"], walked_game(second));
    ASSERT_EQ(practice.status, 201) << practice.text;
    EXPECT_FALSE(practice.body["ranked"].get<bool>());
    EXPECT_TRUE(practice.body["rank"].is_null());
    EXPECT_EQ(ann.upload(first.body["ticket"], run).status, 409);

    const Reply board = ann.get("/api/board?date=" + date);
    ASSERT_EQ(board.status, 200);
    ASSERT_EQ(board.body["entries"].size(), 1u);
    const auto& entry = board.body["entries"][0];
    EXPECT_EQ(entry["rank"], 1);
    EXPECT_EQ(entry["name"], "Ann");
    const std::string tag = entry["tag"];
    EXPECT_EQ(tag.size(), 4u);
    EXPECT_EQ(entry["score"], ranked.body["score"]);
    EXPECT_EQ(entry["level"], 2);
    EXPECT_EQ(entry["played_seconds"], ranked.body["played_seconds"]);
    EXPECT_EQ(entry["recording"], replay);
    EXPECT_FALSE(board.body.contains("seed")) << "today's seed comes only with a ticket";
    EXPECT_EQ(ann.get("/api/board").body, board.body);
    EXPECT_EQ(ann.get(replay).text, run);
    // The type a desktop knows recordings by: a browser hands the download to the game.
    EXPECT_EQ(ann.get(replay).header("content-type"), "application/x-kelvaran-recording");

    for (const std::string& page : {std::string("/board"), "/board/" + date}) {
        const Reply html = ann.get(page);
        EXPECT_EQ(html.status, 200) << page;
        EXPECT_NE(html.text.find("\">Ann</a> <span class=\"tag\">#" + tag + "</span></td>"), std::string::npos) << page;
        EXPECT_NE(html.text.find("href=\"/?replay=" + replay + "\""), std::string::npos) << page;
        EXPECT_EQ(html.text.find("<script"), std::string::npos) << page;
    }
}

// A past day's board publishes its seed, the same the server would have handed out that day.
TEST_P(ServerTest, PastDaysPublishTheirSeedAndBadDatesAreRefused) {
    start();
    ApiClient client{server->port(), ""};
    // 2020 was a leap year, so this is a real day; the same day in 2021, in the list below, is
    // not.
    const Reply past = client.get("/api/board?date=2020-02-29");
    ASSERT_EQ(past.status, 200);
    EXPECT_TRUE(past.body["entries"].empty());
    EXPECT_FALSE(past.body["seed"].get<std::string>().empty());
    // Each date is wrong in its own way: a day that does not exist, a 13th month, a two-digit
    // year, a one-digit month, a word, and a valid date with a character after it.
    for (const char* date : {"2021-02-29", "2020-13-01", "20-01-01", "2020-1-01", "today", "2020-01-01x"}) {
        const Reply bad = client.get(std::string("/api/board?date=") + date);
        EXPECT_EQ(bad.status, 400) << date;
        EXPECT_TRUE(bad.body["error"].is_string()) << date;
        EXPECT_EQ(client.get(std::string("/board/") + date).status, 400) << date;
    }
    // The seed depends on the secret, kept over a restart.
    start();
    // The restarted server listens on a port the system picks anew, so the client has to be
    // pointed at it before it asks again.
    client.port = server->port();
    EXPECT_EQ(client.get("/api/board?date=2020-02-29").body["seed"], past.body["seed"]);
}

TEST_P(ServerTest, NamesFollowTheNameEntryAndEveryBadBodyIsA400) {
    start();
    struct Case {
        std::string body;
        int status;
        std::string name;  // kept, when made
    };
    const Case cases[] = {
        {R"({"name": "  Ann  "})", 201, "Ann"},
        {R"({"name": "Twenty characters ok"})", 201, "Twenty characters ok"},
        {R"({"name": "<b>\"Al\" & 'Bo'</b>"})", 201, "<b>\"Al\" & 'Bo'</b>"},
        {R"({"name": "Twenty-one characters"})", 400, ""},
        {R"({"name": ""})", 400, ""},
        {R"({"name": "   "})", 400, ""},
        {R"({"name": "Z\u00fcrich"})", 400, ""},
        {R"({"name": "tab\there"})", 400, ""},
        {R"({"name": 5})", 400, ""},
        {R"({"name": "Ann", "admin": true})", 400, ""},
        {R"(["Ann"])", 400, ""},
        {R"({"name": "Ann")", 400, ""},
        {"", 400, ""},
        {R"({"name": "Ann"} {})", 400, ""},
    };
    ApiClient client{server->port(), ""};
    for (const Case& c : cases) {
        const Reply reply = client.post_json("/api/players", c.body);
        EXPECT_EQ(reply.status, c.status) << c.body << ": " << reply.text;
        // Only an accepted name has a player to look at; a refusal has to carry an error text
        // instead.
        if (c.status == 201) {
            EXPECT_EQ(reply.body["name"], c.name) << c.body;
            EXPECT_EQ(reply.body["player"].get<std::string>().size(), 32u);
        } else {
            EXPECT_FALSE(reply.body["error"].get<std::string>().empty()) << c.body;
        }
    }
}

// A name with markup is shown as text on the HTML board and kept as it is in the JSON.
TEST_P(ServerTest, NamesWithMarkupAreEscapedOnTheBoardPage) {
    start();
    ApiClient mallory = player_with_run("<script>x()</script>");
    const std::string html = mallory.get("/board").text;
    EXPECT_EQ(html.find("<script>x()"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;x()&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(mallory.get("/api/board").body["entries"][0]["name"], "<script>x()</script>");
}

// Every refusal answers why, in one line, and leaves the board and the ticket as they were.
TEST_P(ServerTest, ForgedAndBrokenUploadsAreRefusedAndChangeNothing) {
    start();
    ApiClient ann = player("Ann");
    ApiClient bob = player("Bob");
    const Reply ticket = ann.ticket();
    const std::string id = ticket.body["ticket"];
    const uint64_t seed = day_seed_from(ticket);
    const std::string& good = walked_game(ticket);
    const std::string higher_score = rewrite_recording(good, [](JournalRecord& r) {
        if (r.kind == RecordKind::mark && r.sub == MARK_GAME_ENDS) r.number += 1000;
        return true;
    });
    ASSERT_NE(higher_score, good);
    struct Case {
        const char* name;
        const ApiClient* who;
        std::string ticket;
        std::string bytes;
        int status;
        const char* says;
        bool judged;  // the run's own fault, not the server's state
    };
    ApiClient nobody{server->port(), ""};
    ApiClient stranger{server->port(), std::string(32, 'a')};
    // Those refused after a replay take a ticket each: a ticket has only a few checks.
    const auto fresh = [&] { return ann.ticket().body["ticket"].get<std::string>(); };
    const Reply other_day = ann.ticket();
    const Case cases[] = {
        {"no token", &nobody, id, good, 401, "token", false},
        {"unknown token", &stranger, id, good, 401, "not known", false},
        {"another's ticket", &bob, id, good, 403, "another player", true},
        {"no ticket", &ann, "", good, 400, "ticket", true},
        {"malformed ticket", &ann, "../../etc", good, 400, "ticket", true},
        {"unknown ticket", &ann, std::string(32, '0'), good, 404, "no such ticket", false},
        {"empty", &ann, id, "", 400, "no recording", true},
        {"score changed, CRC fixed", &ann, fresh(), higher_score, 422, "final score", true},
        {"another day's mazes", &ann, other_day.body["ticket"], record_one_game(seed + 1, nonce_from(other_day), false),
         422, "this ticket's maze", true},
        {"cut short", &ann, fresh(), good.substr(0, good.size() / 2), 422, "", true},
        {"not a recording", &ann, fresh(), std::string(5000, 'x'), 422, "not a Kelvaran recording", true},
        {"deflate bomb", &ann, fresh(), deflate_bomb(200u << 20), 422, "", true},
    };
    for (const Case& c : cases) {
        const Reply reply = c.who->upload(c.ticket, c.bytes);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.text;
        ASSERT_TRUE(reply.body.is_object()) << c.name;
        const std::string why = reply.body["error"];
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << c.name;
        EXPECT_NE(server->log().find(why), std::string::npos) << c.name << ": not in the log";
        EXPECT_EQ(reply.body["judged"], c.judged) << c.name << ": " << reply.text;
    }
    EXPECT_TRUE(ann.get("/api/board").body["entries"].empty());
    const Reply genuine = ann.upload(id, good);
    EXPECT_EQ(genuine.status, 201) << genuine.text;
    EXPECT_EQ(genuine.body["rank"], 1);
}

// Bodies over the limits are refused from their length alone, before the server reads them; a
// client that stops sending is dropped.
TEST_P(ServerTest, BodiesOverTheLimitAre413AndSlowClientsAreDropped) {
    start();
    struct Case {
        const char* path;
        std::size_t length;
        const char* status_line;
    };
    const Case cases[] = {
        {"/api/runs?ticket=00000000000000000000000000000000", 3u << 20, "HTTP/1.1 413"},
        {"/api/players", 5000, "HTTP/1.1 413"},
        {"/api/daily/ticket", 1u << 30, "HTTP/1.1 413"},
    };
    for (const Case& c : cases) {
        // Only the headers are sent: the answer comes without waiting for the body.
        const std::string answer = raw_exchange(server->port(),
                                                std::string("POST ") + c.path +
                                                    " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                                    "Content-Length: " +
                                                    std::to_string(c.length) + "\r\n\r\n",
                                                1);
        EXPECT_EQ(answer.rfind(c.status_line, 0), 0u) << c.path << ": " << answer;
        EXPECT_NE(answer.find("larger than"), std::string::npos) << c.path;
        // An upload's refusal tells the game it did not judge the run, and that the bytes will never do.
        const nlohmann::json body = nlohmann::json::parse(answer.substr(answer.find("\r\n\r\n") + 4), nullptr, false);
        const bool upload = std::string(c.path).starts_with("/api/runs");
        EXPECT_EQ(body.value("judged", true), !upload) << c.path << ": " << answer;
        EXPECT_EQ(body.value("again", true), !upload) << c.path << ": " << answer;
    }
    EXPECT_NE(server->log().find("413"), std::string::npos);

    // A POST with no length has no body: answered at once, not after a timeout.
    ApiClient ann = player("Ann");
    const std::string ticket = raw_exchange(
        server->port(), "POST /api/daily/ticket HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + ann.token + "\r\n\r\n",
        1);
    EXPECT_EQ(ticket.rfind("HTTP/1.1 201", 0), 0u) << ticket;
    const std::string name = raw_exchange(server->port(), "POST /api/players HTTP/1.1\r\nHost: x\r\n\r\n", 1);
    EXPECT_EQ(name.rfind("HTTP/1.1 411", 0), 0u) << name;

    // Half a request line, then silence: the server hangs up after its read timeout.
    const auto begun = std::chrono::steady_clock::now();
    const std::string answer = raw_exchange(server->port(), "GET /api/dai", 30);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(15)) << answer;
    ApiClient client{server->port(), ""};
    EXPECT_EQ(client.get("/api/daily").status, 200);
}

TEST_P(ServerTest, APlayTimeLongerThanTheTicketHasExistedIsRefused) {
    start({"--rate", "0", "--time-slack", "0"});
    ApiClient ann = player("Ann");
    const Reply ticket = ann.ticket();
    const Reply reply = ann.upload(ticket.body["ticket"], walked_game(ticket));
    EXPECT_EQ(reply.status, 422) << reply.text;
    EXPECT_NE(reply.text.find("does not fit"), std::string::npos) << reply.text;
}

TEST_P(ServerTest, RateLimitsAnswer429WithRetryAfter) {
    start({"--rate", "3", "--time-slack", "86400"});
    ApiClient client{server->port(), ""};
    for (const char* name : {"P1", "P2", "P3"}) EXPECT_EQ(client.new_player(name).status, 201);
    const Reply limited = client.post_json("/api/players", R"({"name": "P4"})");
    EXPECT_EQ(limited.status, 429);
    EXPECT_GE(std::stoi(limited.retry_after), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(client.ticket().status, 201);
    EXPECT_EQ(client.ticket().status, 429);
    for (int i = 0; i < 3; ++i) EXPECT_NE(client.upload(std::string(32, '0'), "x").status, 429);
    const Reply busy = client.upload(std::string(32, '0'), "x");
    EXPECT_EQ(busy.status, 429);
    EXPECT_EQ(busy.body["judged"], false) << "the run waits for a quieter server";
    EXPECT_FALSE(limited.body.contains("judged")) << "only an upload's refusal says";
}

// --hide takes a run off the boards and its recording out of reach, while the server runs.
TEST_P(ServerTest, HideTakesARunOffTheBoardsWithoutDeletingIt) {
    start();
    ApiClient ann = player("Ann");
    const Reply ticket = ann.ticket();
    const Reply run = ann.upload(ticket.body["ticket"], walked_game(ticket));
    ASSERT_EQ(run.status, 201);
    ASSERT_EQ(ann.get("/api/board").body["entries"].size(), 1u);
    std::string output;
    const std::string number = std::to_string(run.body["run"].get<int>());
    EXPECT_EQ(run_server_command(with_store({"--data", (data / "state").string(), "--hide", number}), output), 0)
        << output;
    EXPECT_EQ(run_server_command(with_store({"--data", (data / "state").string(), "--hide", "999"}), output), 1);
    EXPECT_NE(output.find("no run 999"), std::string::npos) << output;
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_TRUE(ann.get("/api/board").body["entries"].empty());
    EXPECT_EQ(ann.get("/board").text.find(">Ann<"), std::string::npos);
    EXPECT_EQ(ann.get(run.body["replay"]).status, 404);
    EXPECT_EQ(ann.upload(ticket.body["ticket"], walked_game(ticket)).status, 409);
    // A hidden run no longer counts ahead of anyone: the next player's run ranks first.
    ApiClient bob = player("Bob");
    const Reply bobs_ticket = bob.ticket();
    const Reply bobs = bob.upload(bobs_ticket.body["ticket"], walked_game(bobs_ticket));
    ASSERT_EQ(bobs.status, 201) << bobs.text;
    EXPECT_EQ(bobs.body["rank"], 1);
    // Hiding twice changes nothing more.
    EXPECT_EQ(run_server_command(with_store({"--data", (data / "state").string(), "--hide", number}), output), 0);
    ApiClient cy = player("Cy");
    const Reply cys_ticket = cy.ticket();
    const Reply cys = cy.upload(cys_ticket.body["ticket"], walked_game(cys_ticket));
    ASSERT_EQ(cys.status, 201) << cys.text;
    // Ann's run counts for nobody, once: Cy is first or second, as Cy's score stands against Bob's.
    const int bob_score = bobs.body["score"], cy_score = cys.body["score"], cy_rank = cys.body["rank"];
    if (bob_score != cy_score)
        EXPECT_EQ(cy_rank, bob_score > cy_score ? 2 : 1);
    else
        EXPECT_TRUE(cy_rank == 1 || cy_rank == 2) << cy_rank;
}

}  // namespace
