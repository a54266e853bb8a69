// Many players at once, a crash in the middle, and a stop that lets requests finish.
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "run_recorder.h"
#include "server_fixture.h"

namespace {

constexpr int CLIENTS = 64;

// A player with a ticket and a game played on it.
struct Entrant {
    ApiClient client;
    std::string ticket;
    std::string run;
};

struct Upload {
    int status = 0;  // 0: the server never answered
    std::string text;
    int64_t run = 0;
    int64_t rank = 0;
};

// Every player makes a name and takes a ticket; each plays the ticket's game (one after another:
// the game runs one at a time in a process).
std::vector<Entrant> entrants(int port, bool walk, int count = CLIENTS) {
    std::vector<Entrant> all;
    for (int i = 0; i < count; ++i) {
        Entrant e{{port, ""}, "", ""};
        // Built in two steps: GCC 12 warns falsely on "P" + std::to_string(i).
        std::string name = "P";
        name += std::to_string(i);
        EXPECT_EQ(e.client.new_player(name).status, 201);
        const Reply ticket = e.client.ticket();
        EXPECT_EQ(ticket.status, 201) << ticket.text;
        e.ticket = ticket.body["ticket"];
        e.run = record_one_game(std::stoull(ticket.body["seed"].get<std::string>()),
                                std::stoull(ticket.body["nonce"].get<std::string>()), walk);
        all.push_back(std::move(e));
    }
    return all;
}

// Every player uploads at once.
std::vector<Upload> upload_all_at_once(const std::vector<Entrant>& all, std::atomic<int>* answered = nullptr) {
    std::vector<Upload> uploads(all.size());
    std::vector<std::thread> players;
    for (std::size_t i = 0; i < all.size(); ++i) {
        players.emplace_back([&, i] {
            const Reply reply = all[i].client.upload(all[i].ticket, all[i].run);
            uploads[i].status = reply.status;
            uploads[i].text = reply.text;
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

const std::vector<std::string> LOAD_OPTIONS = {"--rate", "0", "--time-slack", "86400", "--players-per-address", "0"};

std::vector<std::string> load_options(const char* checks) {
    std::vector<std::string> options = LOAD_OPTIONS;
    options.insert(options.end(), {"--checks", checks});
    return options;
}

TEST_P(ServerTest, SixtyFourPlayersUploadingAtOnceAreAllRankedAndSurviveAKill) {
    start(load_options("4"));
    const auto all = entrants(server->port(), true);
    const auto uploads = upload_all_at_once(all);
    for (const Upload& u : uploads) EXPECT_EQ(u.status, 201) << u.text;
    ApiClient probe{server->port(), ""};
    const Reply board = probe.get("/api/board");
    ASSERT_EQ(board.body["entries"].size(), static_cast<std::size_t>(CLIENTS));
    std::map<std::string, int64_t> final_rank;  // by recording address
    for (int i = 0; i < CLIENTS; ++i) {
        const auto& entry = board.body["entries"][i];
        EXPECT_EQ(entry["rank"], i + 1);
        final_rank[entry["recording"].get<std::string>()] = i + 1;
        if (i > 0) {
            EXPECT_GE(board.body["entries"][i - 1]["score"], entry["score"]);
        }
    }
    // Every run is on the board once; the rank it was told is its place among the runs before it,
    // which later runs can only push down.
    for (const Upload& u : uploads) {
        const auto it = final_rank.find("/api/runs/" + std::to_string(u.run) + ".krec");
        ASSERT_NE(it, final_rank.end()) << "run " << u.run;
        EXPECT_LE(u.rank, it->second) << "run " << u.run;
        final_rank.erase(it);
    }

    server->stop(SIGKILL);
    start(LOAD_OPTIONS);
    probe.port = server->port();
    EXPECT_EQ(probe.get("/api/board").body, board.body);
}

// A process's state letter and parent from /proc; false once it is gone.
bool process_status(pid_t pid, char& state, pid_t& parent) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line) || line.rfind(')') == std::string::npos) return false;
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    return static_cast<bool>(rest >> state >> parent);
}

// Every process below `root` that is still alive (a zombie is not).
std::set<pid_t> live_descendants(pid_t root) {
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        char state;
        pid_t parent;
        const pid_t pid = std::stoi(name);
        if (process_status(pid, state, parent) && state != 'Z') parents[pid] = parent;
    }
    std::set<pid_t> found{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parents)
            if (found.count(parent) && found.insert(pid).second) grew = true;
    }
    found.erase(root);
    return found;
}

// kill -9 while uploads are answered: every run answered 201 is there after the restart, and no
// replay or the process that forks them outlives the server.
TEST_P(ServerTest, EveryAnsweredUploadIsKeptWhenTheServerIsKilledMidLoad) {
    start(load_options("2"));
    const auto all = entrants(server->port(), false);
    std::atomic<int> answered{0};
    std::vector<Upload> uploads;
    std::thread load([&] { uploads = upload_all_at_once(all, &answered); });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (answered < CLIENTS / 4 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::set<pid_t> below = live_descendants(server->pid());
    EXPECT_FALSE(below.empty()) << "the replays' forker runs beside the server";
    server->stop(SIGKILL);
    load.join();
    const auto given = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::set<pid_t> left = below;
    while (!left.empty() && std::chrono::steady_clock::now() < given) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::erase_if(left, [](pid_t pid) {
            char state;
            pid_t parent;
            return !process_status(pid, state, parent) || state == 'Z';
        });
    }
    EXPECT_TRUE(left.empty()) << left.size() << " processes outlived the server";
    start(LOAD_OPTIONS);
    ApiClient probe{server->port(), ""};
    const Reply board = probe.get("/api/board");
    // An upload the kill left unanswered lost nothing it was told was kept; one answered with
    // anything but success was refused by a server that should have taken it.
    std::map<std::string, std::string> sent;  // each answered run's recording address, and its bytes
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        if (uploads[i].status == 201) sent["/api/runs/" + std::to_string(uploads[i].run) + ".krec"] = all[i].run;
        if (uploads[i].status != 0 && uploads[i].status != 201)
            ADD_FAILURE() << "upload " << i << ": " << uploads[i].status << " " << uploads[i].text;
    }
    std::set<std::string> on_board;
    for (const auto& entry : board.body["entries"]) on_board.insert(entry["recording"].get<std::string>());
    for (const auto& [recording, bytes] : sent) EXPECT_TRUE(on_board.count(recording)) << recording;
    EXPECT_GE(sent.size(), static_cast<std::size_t>(CLIENTS / 4));
    // Nothing half-written: every entry shown holds the bytes its player sent.
    for (const std::string& recording : on_board) {
        const auto it = sent.find(recording);
        if (it != sent.end()) {
            EXPECT_EQ(probe.get(recording).text, it->second) << recording;
        }
    }
}

// New players' ranked runs, each played on its own ticket, all uploaded at once; the replies fill
// in as the server answers them.
struct UploadsAtOnce {
    UploadsAtOnce(int port, int count) : replies(count) {
        for (Entrant& e : entrants(port, false, count)) {
            const std::size_t i = threads.size();
            threads.emplace_back([this, i, e = std::move(e)] {
                replies[i] = e.client.upload(e.ticket, e.run);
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
    std::vector<std::string> options = load_options("1");
    options.insert(options.end(), {"--threads", "1"});
    start(options);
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
    start(load_options("1"));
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
