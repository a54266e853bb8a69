#pragma once
// Whole headless sessions from the title screen under a random but reproducible stream of
// key presses and held keys. Each returns "" or what went wrong; the seed replays it.
#include <cstdint>
#include <string>

std::string monkey_session(uint64_t seed, const std::string& score_folder);
