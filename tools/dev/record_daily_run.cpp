// record_daily_run SEED FILE: one whole daily game on the seed (level 1 walked, Esc in level 2), recorded
// to FILE as a player's game would be, for the server's bench.
#include <cstdio>
#include <fstream>
#include <string>

#include "run_recorder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: record_daily_run SEED FILE\n");
        return 2;
    }
    const std::string bytes = record_walked_game(std::stoull(argv[1]));
    std::ofstream(argv[2], std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return 0;
}
