#pragma once
// --replay and --verify: the real game code, answered by a recording.
#include <cstdint>
#include <span>
#include <string>

#include "platform/platform.h"

// Replays a recording with no screen and no waiting and says how it came out (refused, with the
// reason, when the bytes are not a recording this game reads); `name` names it in every line.
// The game's long-lived state is left as the replay left it.
ReplayReport verify_recording(const std::string& name, std::span<const uint8_t> bytes);

// --verify's status for a recording that ends before its run did (killed, damaged at the end).
inline constexpr int PLAY_BACK_CUT_SHORT = 3;

// Runs the recording named by the options (--replay or --verify, --json); the exit status (1
// with a message when it is refused or differs, PLAY_BACK_CUT_SHORT when --verify finds a stump).
int play_back();
