#pragma once
// The one JSON object --info --json and --verify --json print (docs/recording.md has its keys).
#include <string>

#include "base/json.h"
#include "platform/platform.h"

// Raised when a key changes its meaning or goes; a new key leaves it.
inline constexpr int RECORDING_JSON_SCHEMA = 1;

// The keys both print; for a refused file (`known` false) every fact read from it is null.
JsonFields recording_json(const RecordingFacts& facts, bool known, const std::string& message);
// One line on stdout; bytes that are not UTF-8 (a file name may hold any) are replaced.
void print_json_line(const JsonFields& object);
