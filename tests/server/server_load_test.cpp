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

// How one player's requests ended: the first that was not a success, or the upload's answer.
struct Upload {
    const char* step = "upload";  // the request that ended the player's turn
    int status = 0;               // 0: the server never answered it
    std::string text;
    int64_t run = 0;
    int64_t rank = 0;
};

// Every player makes a name, takes a ticket and uploads the day's run, all at once.
std::vector<Upload> upload_all_at_once(int port, const std::string& run, std::atomic<int>* answered = nullptr) {
    std::vector<Upload> uploads(CLIENTS);
    std::vector<std::thread> players;
    for (int i = 0; i < CLIENTS; ++i) {
        players.emplace_back([&, i] {
            Upload& u = uploads[i];
            const auto ended = [&u](const char* step, const Reply& reply) {
                u.step = step;
                u.status = reply.status;
                u.text = reply.text;
            };
            ApiClient client{port, ""};
            std::string name = "P";
            name += std::to_string(i);
            const Reply made = client.new_player(name);
            if (made.status != 201) return ended("name", made);
            const Reply ticket = client.ticket();
            if (ticket.status != 201) return ended("ticket", ticket);
            const Reply reply = client.upload(ticket.body["ticket"], run);
            ended("upload", reply);
            if (reply.status == 201) {
                u.run = reply.body["run"];
                u.rank = reply.body["rank"];
                if (answered) ++*answered;
            }
        });
    }
    for (auto& p : players) p.join();
    return uploads;
}

std::string said(const Upload& u) { return std::string(u.step) + ": " + std::to_string(u.status) + " " + u.text; }

TEST_P(ServerTest, SixtyFourPlayersUploadingAtOnceAreAllRankedAndSurviveAKill) {
    start({"--rate", "0", "--time-slack", "86400", "--checks", "4"});
    ApiClient probe = player("Probe");
    const Reply ticket = probe.ticket();
    const std::string run = walked_game(day_seed_from(ticket));
    const auto uploads = upload_all_at_once(server->port(), run);
    std::set<int64_t> ranks, runs;
    for (const Upload& u : uploads) {
        EXPECT_EQ(u.status, 201) << said(u);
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
    // A request the kill left unanswered lost nothing it was told was kept; one answered with
    // anything but success was refused by a server that should have taken it.
    int kept = 0;
    for (const Upload& u : uploads) {
        if (u.status == 0) continue;
        ASSERT_EQ(u.status, 201) << said(u);
        ++kept;
        EXPECT_TRUE(on_board.count("/api/runs/" + std::to_string(u.run) + ".krec")) << "run " << u.run;
    }
    EXPECT_GE(kept, CLIENTS / 4);
    // Nothing half-written: every entry shown replays from its stored bytes.
    for (const auto& entry : board.body["entries"]) EXPECT_EQ(probe.get(entry["recording"]).text, run);
}

// SIGTERM stops taking connections but answers the request in flight, then exits cleanly.
TEST_P(ServerTest, SigtermLetsTheRequestInFlightFinish) {
    start();
    ApiClient ann = player("Ann");
    const Reply ticket = ann.ticket();
    // A recording that takes the replay a while: the request is still being checked at SIGTERM.
    const std::string slow = deflate_bomb(120u << 20);
    Reply reply;
    std::thread upload([&] { reply = ann.upload(ticket.body["ticket"], slow); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int status = server->stop(SIGTERM);
    upload.join();
    EXPECT_EQ(reply.status, 422) << reply.text;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
