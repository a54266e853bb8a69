#pragma once
// Typed text, as a backend receives it in UTF-8, turned into the game's one-byte keys in code
// page 437. Shared by the SDL and browser backends.
#include <string>
#include <string_view>
#include <vector>

// One key per character the code page has; characters it lacks, and control characters, are dropped.
std::vector<std::string> typed_keys(std::string_view utf8);
