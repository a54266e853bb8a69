// Players over several days, on the test server's clock: places, streaks, best runs and the pages
// that show them.
#include "run_recorder.h"
#include "server_fixture.h"

namespace {

const char* const DAYS[] = {"2027-01-02", "2027-01-03", "2027-01-04", "2027-01-05", "2027-01-06"};

class DaysTest : public ServerTest {
protected:
    // The server restarted on the day (noon UTC), keeping its data; the clients follow it.
    void on_day(int day, std::vector<ApiClient*> clients = {}) {
        start({"--rate", "0", "--time-slack", "86400", "--players-per-address", "0", "--test-clock",
               std::string(DAYS[day]) + "T12:00:00Z"});
        for (ApiClient* client : clients) client->port = server->port();
    }
    // One ranked run of the day, walked through level 1.
    void play(const ApiClient& client) {
        const Reply ticket = client.ticket();
        ASSERT_EQ(ticket.status, 201) << ticket.text;
        ASSERT_TRUE(ticket.body["ranked"].get<bool>());
        const Reply run = client.upload(ticket.body["ticket"], walked_game(ticket));
        ASSERT_EQ(run.status, 201) << run.text;
    }
    nlohmann::json places(const ApiClient& client, const std::string& date = "") {
        const Reply reply = client.get("/api/places" + (date.empty() ? "" : "?date=" + date));
        EXPECT_EQ(reply.status, 200) << reply.text;
        return reply.body;
    }
};

// Ann plays three days in a row, Bob the first and the third: Ann's streak counts to three, holds
// through a day not yet played and breaks on the day after a missed one; Bob's breaks on the gap.
TEST_P(DaysTest, StreaksCountDaysInARowAndBreakOnAMissedOne) {
    on_day(0);
    ApiClient ann = player("Ann"), bob = player("Bob");
    play(ann);
    play(bob);
    EXPECT_EQ(places(ann)["date"], DAYS[0]);
    // The clock runs on from noon: the day closes in twelve hours, less the seconds since the start.
    const int64_t closes_in = places(ann)["closes_in"];
    EXPECT_LE(closes_in, 12 * 3600);
    EXPECT_GT(closes_in, 12 * 3600 - 120);
    on_day(1, {&ann, &bob});
    play(ann);
    on_day(2, {&ann, &bob});
    play(bob);
    play(ann);

    struct Expect {
        int day;
        const ApiClient* who;
        int streak, best_streak, days;
    };
    const Expect expects[] = {
        {2, &ann, 3, 3, 3},
        {2, &bob, 1, 1, 2},
        {3, &ann, 3, 3, 3},  // today not played yet: the streak holds
        {4, &ann, 0, 3, 3},  // yesterday was missed
    };
    for (const Expect& e : expects) {
        if (e.day != 2) on_day(e.day, {&ann, &bob});
        const nlohmann::json body = places(*e.who);
        const nlohmann::json& days = body["player"];
        EXPECT_EQ(days["streak"], e.streak) << DAYS[e.day] << " " << days["name"];
        EXPECT_EQ(days["best_streak"], e.best_streak) << DAYS[e.day] << " " << days["name"];
        EXPECT_EQ(days["days"], e.days) << DAYS[e.day] << " " << days["name"];
        uint64_t best_score = 0;
        for (int day = 0; day <= 2; ++day)
            if (const auto me = places(*e.who, DAYS[day])["me"]; !me.is_null())
                best_score = std::max(best_score, me["score"].get<uint64_t>());
        EXPECT_EQ(days["best"]["score"], best_score) << "the best run is the best of the player's days";
    }

    // Any day's place, with how many were ranked, where the top ten puts the player.
    const nlohmann::json third = places(ann, DAYS[2]);
    EXPECT_EQ(third["of"], 2);
    ASSERT_EQ(third["top"].size(), 2u);
    const int ann_rank = third["me"]["rank"];
    ASSERT_TRUE(ann_rank == 1 || ann_rank == 2) << third.dump();
    EXPECT_EQ(third["top"][ann_rank - 1]["name"], "Ann");
    EXPECT_EQ(third["top"][2 - ann_rank]["name"], "Bob");
    EXPECT_EQ(third["top"][ann_rank - 1]["score"], third["me"]["score"]);
    EXPECT_TRUE(places(bob, DAYS[1])["me"].is_null()) << "Bob did not play the second day";
    EXPECT_FALSE(places(ApiClient{server->port(), ""}, DAYS[2]).contains("me")) << "no token, no place";

    // The player's page lists their days, each linking its board and its replay.
    const std::string ann_page = ann.get("/player/" + std::to_string(third["player"]["id"].get<int64_t>())).text;
    EXPECT_NE(ann_page.find("Days in a row: 0 &middot; longest: 3 &middot; days played: 3"), std::string::npos)
        << ann_page;
    for (const char* day : {DAYS[0], DAYS[1], DAYS[2]})
        EXPECT_NE(ann_page.find(std::string("<a href=\"/board/") + day + "\">"), std::string::npos) << day;
    EXPECT_NE(ann_page.find(third["me"]["recording"].get<std::string>()), std::string::npos);
    EXPECT_EQ(ann.get("/player/999999").status, 404);
}

// The day's board links its players' pages, yesterday, the week and the month's days so far.
TEST_P(DaysTest, TheBoardPageLinksPlayersAndPastDays) {
    on_day(1);
    ApiClient ann = player("Ann");
    play(ann);
    const std::string html = ann.get("/board").text;
    const int64_t id = places(ann)["player"]["id"];
    EXPECT_NE(html.find("<a href=\"/player/" + std::to_string(id) + "\">Ann</a>"), std::string::npos) << html;
    for (const char* link : {"\">Yesterday", "/board/2027-01-02\"", "/board/2026-12-27\"", "/board/2026-12-01\""})
        EXPECT_NE(html.find(link), std::string::npos) << link;
    EXPECT_EQ(html.find("/board/2027-01-04\""), std::string::npos) << "no link to a day not yet come";
    EXPECT_EQ(html.find("/board/2027-02-01\""), std::string::npos) << "no link to a month not yet come";
}

// A player far below the top of the board still learns their place, and the answer stays small
// enough for the game however long the names are.
TEST_P(DaysTest, APlayerBelowTheTopHundredSeesTheirPlace) {
    on_day(0);
    const std::string long_name(20, 'W');
    for (int i = 0; i < 101; ++i) play(player(long_name));
    // The last one leaves in level 1, below every walked run.
    ApiClient last = player("Last");
    const Reply ticket = last.ticket();
    const std::string left = record_one_game(day_seed_from(ticket), nonce_from(ticket), false);
    ASSERT_EQ(last.upload(ticket.body["ticket"], left).status, 201);
    const Reply reply = last.get("/api/places");
    ASSERT_EQ(reply.status, 200);
    EXPECT_LT(reply.text.size(), 4096u) << "the game reads at most 4096 bytes of an answer";
    EXPECT_EQ(reply.body["of"], 102);
    EXPECT_EQ(reply.body["top"].size(), 10u);
    EXPECT_EQ(reply.body["me"]["rank"], 102);
    EXPECT_EQ(reply.body["me"]["of"], 102);
    const Reply board = last.get("/api/board?me");
    ASSERT_EQ(board.status, 200) << board.text;
    EXPECT_EQ(board.body["entries"].size(), 100u);
    EXPECT_EQ(board.body["me"]["rank"], 102);
    EXPECT_EQ(ApiClient({server->port(), ""}).get("/api/board?me").status, 401);
}

// The clock is a test build's alone; a bad token on the places is refused, not taken for none.
TEST_P(DaysTest, TheTestClockAndBadTokensAreRefused) {
    std::string output;
    EXPECT_EQ(run_server_command({"--test-clock", "tomorrow"}, output), 2) << output;
    output.clear();
    EXPECT_EQ(run_server_command({"--test-clock", "2027-01-02T00:00:00Z", "--data", data / "released"}, output,
                                 KELVARAN_RELEASED_SERVER_PATH),
              1)
        << output;
    EXPECT_NE(output.find("only in a test build"), std::string::npos) << output;
    // The faults likewise: the released server has none, and the test build knows only its own.
    for (const char* program : {KELVARAN_RELEASED_SERVER_PATH, KELVARAN_SERVER_PATH}) {
        output.clear();
        const char* fault = program == std::string(KELVARAN_SERVER_PATH) ? "disk" : "store";
        EXPECT_EQ(run_server_command({"--test-fault", fault, "--data", data / "released"}, output, program), 1)
            << output;
        EXPECT_NE(output.find("only in a test build"), std::string::npos) << output;
    }
    on_day(0);
    EXPECT_EQ(ApiClient({server->port(), std::string(32, 'a')}).get("/api/places").status, 401);
    EXPECT_EQ(ApiClient({server->port(), ""}).get("/api/places?date=2027-02-30").status, 400);
}

// A code from one device makes another the same player, once and for ten minutes; a device told to
// forget its player leaves a token that no longer works, and the other devices keep theirs.
TEST_P(DaysTest, ACodeMakesAnotherDeviceTheSamePlayerAndForgettingEndsItsToken) {
    on_day(0);
    ApiClient desktop = player("Ann");
    const Reply made = desktop.post_json("/api/players/code", "{}");
    ASSERT_EQ(made.status, 201) << made.text;
    const std::string code = made.body["code"];
    ASSERT_EQ(code.size(), 9u);
    EXPECT_EQ(code[4], '-');
    EXPECT_EQ(made.body["expires_in"], 600);

    // Typed as a phone's keyboard may give it: small letters, no dash.
    std::string typed = code.substr(0, 4) + code.substr(5);
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ApiClient phone{server->port(), ""};
    const Reply joined = phone.post_json("/api/players/join", nlohmann::json{{"code", typed}}.dump());
    ASSERT_EQ(joined.status, 201) << joined.text;
    EXPECT_EQ(joined.body["name"], "Ann");
    phone.token = joined.body["player"];
    EXPECT_NE(phone.token, desktop.token);
    EXPECT_EQ(ApiClient({server->port(), ""}).post_json("/api/players/join", joined.text).status, 400);
    EXPECT_EQ(
        ApiClient({server->port(), ""}).post_json("/api/players/join", nlohmann::json{{"code", code}}.dump()).status,
        404)
        << "a code works once";

    // The phone's run is the desktop player's: one ranked run a day between them, on one place.
    play(phone);
    EXPECT_FALSE(desktop.ticket().body["ranked"].get<bool>());
    EXPECT_EQ(places(desktop)["me"]["rank"], 1);
    EXPECT_EQ(places(desktop)["player"]["id"], places(phone)["player"]["id"]);

    EXPECT_EQ(phone.post_json("/api/players/forget", "{}").status, 200);
    EXPECT_EQ(phone.get("/api/places").status, 401);
    EXPECT_EQ(places(desktop)["player"]["name"], "Ann");
    EXPECT_EQ(desktop.post_json("/api/players/forget", "{}").status, 200);
    EXPECT_EQ(desktop.get("/api/places").status, 401) << "the first device's token can be forgotten too";

    const struct {
        std::string body;
        int status;
    } bad[] = {
        {R"({"code": 5})", 400},           {R"({"code": "ABC"})", 400},       {R"({"code": "ABCD-EFGH-J"})", 400},
        {R"({"code": "0000-0000"})", 400}, {R"({"code": "ABCD-EFGH"})", 404}, {"[]", 400}};
    for (const auto& c : bad) EXPECT_EQ(phone.post_json("/api/players/join", c.body).status, c.status) << c.body;
    EXPECT_EQ(ApiClient({server->port(), ""}).post_json("/api/players/code", "{}").status, 401);
}

TEST_P(DaysTest, ACodeRunsOutAfterTenMinutes) {
    on_day(0);
    ApiClient desktop = player("Ann");
    const std::string code = desktop.post_json("/api/players/code", "{}").body["code"];
    start({"--rate", "0", "--players-per-address", "0", "--test-clock", std::string(DAYS[0]) + "T12:10:01Z"});
    EXPECT_EQ(
        ApiClient({server->port(), ""}).post_json("/api/players/join", nlohmann::json{{"code", code}}.dump()).status,
        404);
}

INSTANTIATE_TEST_SUITE_P(Stores, DaysTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
