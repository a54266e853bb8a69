// What players and operators do to a board that must not count, each refused with its reason.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <thread>

#include "run_recorder.h"
#include "server_fixture.h"
#include "throwaway_postgres.h"

namespace {

// The daily game itself plays against the server and ranks; its recording, taken from the board and
// sent by another player on that player's own ticket, never does.
TEST_P(ServerTest, ARealDailyGameRanksAndItsCopyFromTheBoardNeverDoes) {
    start();
    const std::string sent = play_daily_game("http://127.0.0.1:" + std::to_string(server->port()), "Ann");
    ApiClient bob = player("Bob");
    const nlohmann::json board = bob.get("/api/board").body;
    ASSERT_EQ(board["entries"].size(), 1u) << server->log();
    EXPECT_EQ(board["entries"][0]["name"], "Ann");
    const std::string copy = bob.get(board["entries"][0]["recording"]).text;
    EXPECT_EQ(copy, sent);
    const Reply ticket = bob.ticket();
    const Reply reply = bob.upload(ticket.body["ticket"], copy);
    EXPECT_EQ(reply.status, 422) << reply.text;
    EXPECT_NE(reply.text.find("not played on this ticket"), std::string::npos) << reply.text;
    EXPECT_EQ(bob.get("/api/board").body, board);
}

// A real daily game, ranked, then its bytes sent again in every way that must not rank.
TEST_P(ServerTest, CopiesAndRunsMadeBeforeTheirTicketNeverRank) {
    start();
    ApiClient ann = player("Ann");
    const Reply ranked_ticket = ann.ticket();
    const Reply ranked = ann.upload(ranked_ticket.body["ticket"], walked_game(ranked_ticket));
    ASSERT_EQ(ranked.status, 201) << ranked.text;
    // The leader's recording, as anyone can fetch it from the board.
    const std::string published = ann.get(ranked.body["replay"]).text;
    ASSERT_FALSE(published.empty());
    const nlohmann::json board = ann.get("/api/board").body;
    ASSERT_EQ(board["entries"].size(), 1u);

    ApiClient bob = player("Bob");
    ApiClient carl = player("Carl");
    // Played on the day's mazes (its seed came with an earlier ticket) before the ticket it is sent on.
    const std::string prepared = record_walked_game(day_seed_from(ranked_ticket), 12345);
    struct Case {
        const char* name;
        ApiClient* who;
        std::string bytes;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"another player's copy, on that player's own ticket", &bob, published, 422, "not played on this ticket"},
        {"the same player's file again, on a second ticket", &ann, published, 422, "not played on this ticket"},
        {"a run made before its ticket", &carl, prepared, 422, "not played on this ticket"},
    };
    for (const Case& c : cases) {
        const Reply ticket = c.who->ticket();
        ASSERT_EQ(ticket.status, 201) << c.name;
        const Reply reply = c.who->upload(ticket.body["ticket"], c.bytes);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.text;
        EXPECT_NE(reply.text.find(c.says), std::string::npos) << c.name << ": " << reply.text;
        EXPECT_EQ(ann.get("/api/board").body, board) << c.name;
    }
    const Reply again = ann.upload(ranked_ticket.body["ticket"], published);
    EXPECT_EQ(again.status, 409) << again.text;
    EXPECT_EQ(ann.get("/api/board").body, board);
}

// Refused checks cost a ticket its few checks and the player and the address their hour's replay
// time; new players from one address run out too.
TEST_P(ServerTest, RefusedChecksRunOutAndSoDoNewPlayers) {
    // The budgets are kept by the hour: the test keeps clear of an hour's end, when they start afresh.
    const auto into_hour = std::chrono::system_clock::now().time_since_epoch() % std::chrono::hours(1);
    if (into_hour > std::chrono::minutes(59)) std::this_thread::sleep_for(std::chrono::hours(1) - into_hour);
    start({"--rate", "0", "--time-slack", "86400", "--replay-cpu", "0.3", "--replay-cpu-address", "0.5",
           "--players-per-address", "3"});
    ApiClient dan = player("Dan");
    const Reply ticket = dan.ticket();
    // A whole game whose end was changed: the replay plays it all before it finds out.
    const std::string junk = rewrite_recording(walked_game(ticket), [](JournalRecord& r) {
        if (r.kind == RecordKind::mark && r.sub == MARK_GAME_ENDS) r.number += 1000;
        return true;
    });
    for (int upload = 1; upload <= 30; ++upload) {
        const Reply reply = dan.upload(ticket.body["ticket"], "KREC junk " + std::to_string(upload));
        if (upload <= 3) {
            EXPECT_EQ(reply.status, 422) << upload << ": " << reply.text;
        } else {
            EXPECT_EQ(reply.status, 409) << upload << ": " << reply.text;
            EXPECT_NE(reply.text.find("had its 3 checks"), std::string::npos) << reply.text;
        }
    }

    // Costly files on fresh tickets, until the player's replay CPU is spent.
    const auto spend = [&](ApiClient& who, const char* says) {
        Reply reply;
        for (int upload = 0; upload < 60; ++upload) {
            reply = who.upload(who.ticket().body["ticket"], junk);
            if (reply.status != 422) break;
        }
        EXPECT_EQ(reply.status, 429) << reply.text;
        EXPECT_NE(reply.text.find(says), std::string::npos) << reply.text;
        EXPECT_GE(std::stoi(reply.retry_after.empty() ? "0" : reply.retry_after), 1);
        // Spent is spent: a genuine run waits for the next hour too.
        const Reply genuine_ticket = who.ticket();
        EXPECT_EQ(who.upload(genuine_ticket.body["ticket"], walked_game(genuine_ticket)).status, 429);
    };
    spend(dan, "this player's checks have used this hour's replay time");
    ApiClient eve = player("Eve");
    spend(eve, "uploads from this address have used this hour's replay time");
    EXPECT_TRUE(dan.get("/api/board").body["entries"].empty());

    ApiClient client{server->port(), ""};
    const Reply fourth = client.new_player("Fay");
    EXPECT_EQ(fourth.status, 201) << fourth.text;
    const Reply fifth = client.new_player("Gus");
    EXPECT_EQ(fifth.status, 429) << fifth.text;
    EXPECT_NE(fifth.text.find("new players"), std::string::npos) << fifth.text;
}

// Two servers on one store share the budgets: one address gets its day's new players once, however
// its requests are spread between them.
TEST_P(ServerTest, TwoServersOnOneStoreCountOneBudget) {
    constexpr int LIMIT = 10, TRIES = 16;
    const std::vector<std::string> options = {"--rate", "0", "--players-per-address", std::to_string(LIMIT)};
    start(options);
    ServerProcess second(data / "state", with_store(options));
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2 * TRIES; ++i)
        threads.emplace_back([&, i] {
            ApiClient client{i % 2 ? second.port() : server->port(), ""};
            if (client.new_player("Many").status == 201) ++made;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(made, LIMIT);
}

// The rate limit holds across servers on one store too: each process's own bucket would let a
// client have the limit once from each.
TEST_P(ServerTest, TwoServersOnOneStoreHoldAClientToOneRate) {
    constexpr int RATE = 6, TRIES = 8;
    const std::vector<std::string> options = {"--rate", std::to_string(RATE), "--players-per-address", "0"};
    start(options);
    ServerProcess second(data / "state", with_store(options));
    // The store counts by the minute: start away from a minute's turn, so all the tries fall in one.
    while (std::time(nullptr) % 60 > 50) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int made = 0;
    for (int i = 0; i < 2 * TRIES; ++i) {
        ApiClient client{i % 2 ? second.port() : server->port(), ""};
        const Reply reply = client.new_player("Rated");
        if (reply.status == 201)
            ++made;
        else
            EXPECT_EQ(reply.status, 429) << reply.text;
    }
    EXPECT_EQ(made, RATE);
}

// The operator's mistakes stop the server at start, saying what to do, and lose nothing.
TEST_P(ServerTest, ALostOrReadableSecretAndADamagedStoreStopTheStart) {
    start();
    ApiClient ann = player_with_run("Ann");
    const nlohmann::json board = ann.get("/api/board").body;
    const nlohmann::json past = ann.get("/api/board?date=2020-02-29").body;
    server->stop(SIGTERM);
    server.reset();

    const std::filesystem::path state = data / "state";
    const std::filesystem::path secret = state / "secret";
    const std::filesystem::path kept = data / "secret.kept";
    std::filesystem::copy_file(secret, kept);
    // The complaint of a server that will not start; "" when it started.
    const auto refusal = [&] {
        std::filesystem::remove(data / "state.log");
        try {
            start();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        server.reset();
        return std::string();
    };
    struct Case {
        const char* name;
        std::function<void()> harm, mend;
        const char* says;
    };
    std::vector<Case> cases = {
        {"the secret gone", [&] { std::filesystem::remove(secret); }, [&] { std::filesystem::copy_file(kept, secret); },
         "Put the secret back from a backup"},
        {"the secret readable by others", [&] { ::chmod(secret.c_str(), 0644); },
         [&] { ::chmod(secret.c_str(), 0600); }, "chmod 600"},
    };
    if (database_url.empty()) {
        const std::filesystem::path file = state / "kelvaran.sqlite3";
        const std::filesystem::path whole = data / "sqlite.kept";
        cases.push_back({"a damaged SQLite file",
                         [file, whole] {
                             std::filesystem::copy_file(file, whole);
                             std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
                             out.seekp(4096 + 8);
                             out << std::string(4000, '\xA5');
                         },
                         [file, whole] {
                             std::filesystem::copy_file(whole, file, std::filesystem::copy_options::overwrite_existing);
                         },
                         "damaged"});
    } else {
        // The version is put back as it was, however many migrations there are.
        const auto set_version = [url = database_url](int version) {
            pqxx::connection connection(url);
            pqxx::work work(connection);
            const int was = work.exec1("SELECT version FROM schema_version")[0].as<int>();
            work.exec_params("UPDATE schema_version SET version = $1", version);
            work.commit();
            return was;
        };
        auto was = std::make_shared<int>(0);
        cases.push_back({"a database from a newer server", [set_version, was] { *was = set_version(99); },
                         [set_version, was] { set_version(*was); }, "newer kelvaran-server"});
        cases.push_back({"an unreachable database", [this, url = database_url] { database_url = url + "x"; },
                         [this, url = database_url] { database_url = url; }, "PostgreSQL"});
    }
    for (const Case& c : cases) {
        c.harm();
        const std::string why = refusal();
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(why.find("listening"), std::string::npos) << c.name << ": " << why;
        c.mend();
    }
    ASSERT_EQ(refusal(), "");
    start();
    ApiClient reader{server->port(), ""};
    EXPECT_EQ(reader.get("/api/board").body, board);
    EXPECT_EQ(reader.get("/api/board?date=2020-02-29").body, past);
    ann.port = server->port();
    EXPECT_EQ(ann.ticket().status, 201) << "the player is known still";

    // Replacing the secret is asked for on purpose, and said: the published seeds change.
    server.reset();
    std::string output;
    ASSERT_EQ(run_server_command(with_store({"--data", state.string(), "--new-secret"}), output), 0) << output;
    EXPECT_NE(output.find("a new secret"), std::string::npos) << output;
    start();
    reader.port = server->port();
    EXPECT_NE(reader.get("/api/board?date=2020-02-29").body["seed"], past["seed"]);
}

// A board another server on the same PostgreSQL has cached forgets itself as soon as a run is kept
// on it or hidden, without waiting out its cached copy's second. Each change is tried against a
// server that has just cached the board; a machine too slow to make the change within most of that
// second cannot tell, and the change is tried again.
TEST_P(ServerTest, AnotherServersUploadOrHideReachesACachedBoardAtOnce) {
    if (database_url.empty()) GTEST_SKIP() << "PostgreSQL only: servers on one SQLite file wait out the second";
    using Clock = std::chrono::steady_clock;
    constexpr auto CACHE_AGE = std::chrono::milliseconds(1000), ROOM = std::chrono::milliseconds(800);
    const std::vector<std::string> options = {"--rate", "0", "--time-slack", "86400", "--players-per-address", "0"};
    start(options);
    // True when the change showed before the cached copy ran out, false when it did not, nothing
    // when the change took too long to tell.
    const auto shown_before_expiry = [&](const std::function<void()>& change) -> std::optional<bool> {
        ServerProcess reader_server(data / "state", with_store(options));
        ApiClient reader{reader_server.port(), ""};
        const auto cached = Clock::now();
        const nlohmann::json before = reader.get("/api/board").body["entries"];
        change();
        if (Clock::now() - cached > ROOM) return std::nullopt;
        while (Clock::now() - cached < CACHE_AGE - std::chrono::milliseconds(50)) {
            if (reader.get("/api/board").body["entries"] != before) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    const auto tell = [&](const char* what, const std::function<void()>& prepare, const std::function<void()>& change) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            prepare();
            if (const auto shown = shown_before_expiry(change)) {
                EXPECT_TRUE(*shown) << what << " showed only once the cached board ran out";
                return;
            }
        }
        ADD_FAILURE() << what << " never took under " << ROOM.count() << " ms on this machine";
    };
    ApiClient ann{0, ""};
    Reply ticket;
    int round = 0;
    tell(
        "an upload",
        [&] {
            ann = player("Ann" + std::to_string(++round));
            ticket = ann.ticket();
            walked_game(ticket);
        },
        [&] {
            const Reply up = ann.upload(ticket.body["ticket"], walked_game(ticket));
            ASSERT_EQ(up.status, 201) << up.text;
        });
    int64_t run = 0;
    tell(
        "a --hide",
        [&] {
            ApiClient bob = player("Bob" + std::to_string(++round));
            const Reply bobs = bob.ticket();
            run = bob.upload(bobs.body["ticket"], walked_game(bobs)).body["run"].get<int64_t>();
        },
        [&] {
            std::string output;
            ASSERT_EQ(run_server_command(
                          with_store({"--data", (data / "state").string(), "--hide", std::to_string(run)}), output),
                      0)
                << output;
        });
}

// A database restart closes every pooled connection: the pool finds them closed before it hands
// them out, so once the database is back no request fails (without that check, one a connection).
TEST_P(ServerTest, APostgresRestartCostsNoRequestOnceTheDatabaseIsBack) {
    if (database_url.empty()) GTEST_SKIP() << "PostgreSQL only";
    constexpr int CLIENTS = 24, ROUNDS = 5;
    start();
    std::vector<ApiClient> players;
    for (int i = 0; i < CLIENTS; ++i) {
        std::string name = "P";
        name += std::to_string(i);
        players.push_back(player(name));
    }
    // Every player asks for tickets at once, enough to open each of the pool's connections.
    const auto failures = [&] {
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (const ApiClient& p : players)
            threads.emplace_back([&failed, p] {
                for (int i = 0; i < ROUNDS; ++i)
                    if (p.ticket().status != 201) ++failed;
            });
        for (auto& t : threads) t.join();
        return failed.load();
    };
    ASSERT_EQ(failures(), 0);
    std::string error;
    ASSERT_TRUE(restart_postgres(error)) << error;
    EXPECT_EQ(failures(), 0) << server->log();
    EXPECT_EQ(failures(), 0);
}

}  // namespace
