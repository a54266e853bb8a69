// record_daily_run SEED NONCE FILE: one whole daily game on a ticket's day seed and nonce (level 1
// walked, Esc in level 2), recorded to FILE as the game records it for an upload, for the server's bench.
#include <cstdio>
#include <fstream>
#include <string>

#include "run_recorder.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: record_daily_run SEED NONCE FILE\n");
        return 2;
    }
    const std::string bytes = record_walked_game(std::stoull(argv[1]), std::stoull(argv[2]));
    std::ofstream(argv[3], std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return 0;
}
