#include "server_fixture.h"

#include <cstdlib>
#include <map>

#include "run_recorder.h"
#include "throwaway_postgres.h"

void ServerTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaran-server-XXXXXX").string();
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
    if (!database_url.empty()) args.insert(args.end(), {"--database", database_url});
    return args;
}

void ServerTest::TearDown() {
    if (HasFailure() && server) std::fprintf(stderr, "server log:\n%s", server->log().c_str());
    server.reset();
    std::filesystem::remove_all(data);
    std::filesystem::remove(data.string() + ".log");
}

void ServerTest::start(const std::vector<std::string>& options) {
    server.reset();
    server = std::make_unique<ServerProcess>(data / "state", with_store(options));
}

ApiClient ServerTest::player(const std::string& name) {
    ApiClient client{server->port(), ""};
    const Reply made = client.new_player(name);
    EXPECT_EQ(made.status, 201) << made.text;
    return client;
}

const std::string& walked_game(uint64_t seed) {
    static std::map<uint64_t, std::string> made;
    auto it = made.find(seed);
    if (it == made.end()) it = made.emplace(seed, record_walked_game(seed)).first;
    return it->second;
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });
