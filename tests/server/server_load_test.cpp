// Many players at once, a crash in the middle, and a stop that lets requests finish.
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "run_recorder.h"
#include "server_fixture.h"

namespace {

constexpr int CLIENTS = 64;

struct Upload {
    int status = 0;
    int64_t run = 0;
    int64_t rank = 0;
};

// Every player makes a name, takes a ticket and uploads the day's run, all at once.
std::vector<Upload> upload_all_at_once(int port, const std::string& run, std::atomic<int>* answered = nullptr) {
    std::vector<Upload> uploads(CLIENTS);
    std::vector<std::thread> players;
    for (int i = 0; i < CLIENTS; ++i) {
        players.emplace_back([&, i] {
            ApiClient client{port, ""};
            std::string name = "P";
            name += std::to_string(i);
            const Reply made = client.new_player(name);
            if (made.status != 201) return ADD_FAILURE() << made.text;
            const Reply ticket = client.ticket();
            if (ticket.status != 201) return ADD_FAILURE() << ticket.text;
            const Reply reply = client.upload(ticket.body["ticket"], run);
            uploads[i].status = reply.status;
            if (reply.status == 201) {
                uploads[i].run = reply.body["run"];
                uploads[i].rank = reply.body["rank"];
                if (answered) ++*answered;
            }
        });
    }
    for (auto& p : players) p.join();
    return uploads;
}

TEST_P(ServerTest, SixtyFourPlayersUploadingAtOnceAreAllRankedAndSurviveAKill) {
    start({"--rate", "0", "--time-slack", "86400", "--checks", "4"});
    ApiClient probe = player("Probe");
    const Reply ticket = probe.ticket();
    const std::string run = walked_game(day_seed_from(ticket));
    const auto uploads = upload_all_at_once(server->port(), run);
    std::set<int64_t> ranks, runs;
    for (const Upload& u : uploads) {
        EXPECT_EQ(u.status, 201);
        ranks.insert(u.rank);
        runs.insert(u.run);
    }
    // Equal runs rank by who came first: every place from 1 to 64 once.
    EXPECT_EQ(ranks.size(), static_cast<std::size_t>(CLIENTS));
    EXPECT_EQ(*ranks.begin(), 1);
    EXPECT_EQ(*ranks.rbegin(), CLIENTS);
    const Reply board = probe.get("/api/board");
    ASSERT_EQ(board.body["entries"].size(), static_cast<std::size_t>(CLIENTS));
    for (int i = 0; i < CLIENTS; ++i) EXPECT_EQ(board.body["entries"][i]["rank"], i + 1);

    server->stop(SIGKILL);
    start({"--rate", "0", "--time-slack", "86400"});
    probe.port = server->port();
    EXPECT_EQ(probe.get("/api/board").body, board.body);
}

// kill -9 while uploads are answered: every run answered 201 is there after the restart.
TEST_P(ServerTest, EveryAnsweredUploadIsKeptWhenTheServerIsKilledMidLoad) {
    start({"--rate", "0", "--time-slack", "86400", "--checks", "2"});
    ApiClient probe = player("Probe");
    const std::string run = walked_game(day_seed_from(probe.ticket()));
    std::atomic<int> answered{0};
    std::vector<Upload> uploads;
    std::thread load([&] { uploads = upload_all_at_once(server->port(), run, &answered); });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (answered < CLIENTS / 4 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server->stop(SIGKILL);
    load.join();
    start({"--rate", "0", "--time-slack", "86400"});
    probe.port = server->port();
    const Reply board = probe.get("/api/board");
    std::set<std::string> on_board;
    for (const auto& entry : board.body["entries"]) on_board.insert(entry["recording"].get<std::string>());
    int kept = 0;
    for (const Upload& u : uploads) {
        if (u.status != 201) continue;
        ++kept;
        EXPECT_TRUE(on_board.count("/api/runs/" + std::to_string(u.run) + ".krec")) << "run " << u.run;
    }
    EXPECT_GE(kept, CLIENTS / 4);
    // Nothing half-written: every entry shown replays from its stored bytes.
    for (const auto& entry : board.body["entries"]) EXPECT_EQ(probe.get(entry["recording"]).text, run);
}

// New players' ranked runs, the same walked game, all uploaded at once; the replies fill in as
// the server answers them.
struct UploadsAtOnce {
    UploadsAtOnce(int port, int count) : replies(count) {
        std::vector<ApiClient> players;
        std::vector<std::string> tickets;
        for (int i = 0; i < count; ++i) {
            players.push_back({port, ""});
            players.back().new_player("Up" + std::to_string(i));
            tickets.push_back(players.back().ticket().body["ticket"]);
        }
        const std::string& run = walked_game(std::stoull(players[0].ticket().body["seed"].get<std::string>()));
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([this, i, client = players[i], ticket = tickets[i], &run] {
                replies[i] = client.upload(ticket, run);
                ++answered;
            });
        }
    }
    ~UploadsAtOnce() { join(); }
    void join() {
        for (auto& thread : threads)
            if (thread.joinable()) thread.join();
    }

    std::vector<Reply> replies;
    std::atomic<int> answered = 0;
    std::vector<std::thread> threads;
};

// Uploads waiting for their replay hold no thread: with one of each, the rest of the API answers
// while a queue of replays is checked one at a time.
TEST_P(ServerTest, UploadsWaitingForTheirReplayLeaveTheServerFree) {
    start({"--rate", "0", "--time-slack", "86400", "--threads", "1", "--checks", "1"});
    constexpr int UPLOADS = 48;
    UploadsAtOnce uploads(server->port(), UPLOADS);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ApiClient probe{server->port(), ""};
    EXPECT_EQ(probe.get("/api/board").status, 200);
    EXPECT_EQ(probe.new_player("Probe").status, 201);
    EXPECT_EQ(probe.ticket().status, 201);
    EXPECT_LT(uploads.answered.load(), UPLOADS) << "the replays were over before the probe: it showed nothing";
    uploads.join();
    for (const Reply& reply : uploads.replies) EXPECT_EQ(reply.status, 201) << reply.text;
}

// SIGTERM stops taking connections but answers every request in flight, uploads still waiting in
// the replay queue included, then exits cleanly.
TEST_P(ServerTest, SigtermLetsTheRequestsInFlightFinish) {
    start({"--rate", "0", "--time-slack", "86400", "--checks", "1"});
    // Enough replays, one at a time, that some still wait when the signal comes, and long enough
    // before it that some requests are whole: a request not yet read is not in flight.
    UploadsAtOnce uploads(server->port(), 48);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int status = server->stop(SIGTERM);
    uploads.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Each upload either was answered 201 or had not reached the server before it stopped listening.
    int answered = 0;
    for (const Reply& reply : uploads.replies) {
        if (reply.status != 0) {
            EXPECT_EQ(reply.status, 201) << reply.text;
        }
        answered += reply.status == 201;
    }
    EXPECT_GT(answered, 0);
}

}  // namespace
