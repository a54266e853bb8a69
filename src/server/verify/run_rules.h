#pragma once
// When an upload's replay earns a place: as recorded (or stopped with its run, the game standing as
// it was), on its ticket's mazes and its ticket's game, one game, in time.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "storage/store.h"

// Whether the replayed run was played on the ticket's daily maze. The one place that says so.
bool on_ticket_seed(const ReplayReport& report, const Ticket& ticket);
// Whether the game began from the random source the ticket's nonce seeds: made after the ticket,
// for this ticket alone.
bool on_ticket_nonce(const ReplayReport& report, const Ticket& ticket);
// Why the replay does not count (a line for the player), or nothing when it does. `slack_seconds`
// allows for the clocks of player and server.
std::optional<std::string> run_refusal(const ReplayReport& report, const Ticket& ticket, int64_t now,
                                       double slack_seconds);
