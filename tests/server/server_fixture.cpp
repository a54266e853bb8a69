#include "server_fixture.h"

#include <cstdlib>
#include <map>

#include "run_recorder.h"

void ServerTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaran-server-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    data = pattern;
}

void ServerTest::TearDown() {
    if (HasFailure() && server) std::fprintf(stderr, "server log:\n%s", server->log().c_str());
    server.reset();
    std::filesystem::remove_all(data);
    std::filesystem::remove(data.string() + ".log");
}

void ServerTest::start(const std::vector<std::string>& options) {
    server.reset();
    server = std::make_unique<ServerProcess>(data / "state", options);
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
