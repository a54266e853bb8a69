/*
 * Prepares a temporary folder and, for the PostgreSQL parameter, a database URL, but launches no
 * server. A test must call start() before player() or player_with_run(), which read the port from
 * the running server. Calling start() again reuses the same folder and database, so stored data
 * can be checked across a restart.
 */
#include "server_fixture.h"

#include <cstdlib>
#include <map>

#include "run_recorder.h"
#include "throwaway_postgres.h"

void ServerTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaran-server-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX in place, so pattern holds the real folder name only
    // after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    data = pattern;
    if (std::string(GetParam()) == "postgresql") {
        if (const std::string missing = postgres_missing(); !missing.empty()) GTEST_SKIP() << missing;
        std::string error;
        database_url = fresh_postgres_database(error);
        ASSERT_FALSE(database_url.empty()) << "PostgreSQL: " << error;
    }
}

std::vector<std::string> ServerTest::with_store(std::vector<std::string> args) const {
    // An empty URL means SQLite, and the arguments pass through unchanged.
    if (!database_url.empty()) args.insert(args.end(), {"--database", database_url});
    return args;
}

void ServerTest::TearDown() {
    if (HasFailure() && server) std::fprintf(stderr, "server log:\n%s", server->log().c_str());
    server.reset();
    std::filesystem::remove_all(data);
    // The log's path is the folder's name plus ".log", beside the folder, so remove_all does not
    // reach it.
    std::filesystem::remove(data.string() + ".log");
}

void ServerTest::start(const std::vector<std::string>& options) {
    // Destroys the old server first; make_unique alone would construct the new one while the old
    // still held the folder.
    server.reset();
    server = std::make_unique<ServerProcess>(data / "state", with_store(options));
}

ApiClient ServerTest::player(const std::string& name) {
    ApiClient client{server->port(), ""};
    const Reply made = client.new_player(name);
    EXPECT_EQ(made.status, 201) << made.text;
    return client;
}

ApiClient ServerTest::player_with_run(const std::string& name) {
    ApiClient client = player(name);
    const Reply ticket = client.ticket();
    const Reply upload = client.upload(ticket.body["ticket"], walked_game(ticket));
    EXPECT_EQ(upload.status, 201) << upload.text;
    return client;
}

const std::string& walked_game(const Reply& ticket) {
    static std::map<std::string, std::string> made;
    const std::string id = ticket.body["ticket"];
    auto it = made.find(id);
    if (it == made.end())
        it = made.emplace(id, record_walked_game(std::stoull(ticket.body["seed"].get<std::string>()),
                                                 std::stoull(ticket.body["nonce"].get<std::string>())))
                 .first;
    // The reference stays valid as later tickets are added, because std::map never moves its
    // elements on insertion.
    return it->second;
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });
