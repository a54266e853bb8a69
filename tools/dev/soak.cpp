// Monkey soak: whole headless sessions under random key streams.
//   soak [FIRST_SEED [COUNT]]   (defaults 1 and 10000); prints every failing seed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "monkey.h"

int main(int argc, char** argv) {
    uint64_t first = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
    uint64_t count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000;
    const auto dir = std::filesystem::temp_directory_path() / ("kelvaran-soak-" + std::to_string(::getpid()));
    uint64_t failures = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string failure = monkey_session(seed, dir.string());
        if (!failure.empty()) {
            ++failures;
            std::printf("seed %llu: %s\n", static_cast<unsigned long long>(seed), failure.c_str());
        }
        if ((seed - first + 1) % 1000 == 0)
            std::fprintf(stderr, "%llu sessions\n", static_cast<unsigned long long>(seed - first + 1));
    }
    std::filesystem::remove_all(dir);
    std::printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(count - failures),
                static_cast<unsigned long long>(failures));
    return failures ? 1 : 0;
}
