#pragma once
// What the server says of players and their days, as functions of the parsed request: the routes
// only parse, sign in and send what these give.
#include <cstdint>
#include <optional>
#include <string>

#include "storage/store.h"

struct PlayerApiAnswer {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::string why;  // a refusal's reason, for the log
};

// GET /api/places?date=D: the date's top ten and how many ranked it; for a signed-in player also
// their place that day, their days in a row and their best run. Small enough for the game's answer limit.
PlayerApiAnswer places_answer(Store& store, const std::optional<Player>& player, const std::string& date, int64_t now);
// GET /api/board?date=D&me: the day's board (`board_json`, as cached) with the player's own run
// that day as "me" (null when none), however far down it is.
PlayerApiAnswer board_with_me(Store& store, const Player& player, const std::string& date,
                              const std::string& board_json);
// POST /api/players/code: a one-time code with which another device becomes this player.
PlayerApiAnswer device_code_answer(Store& store, const Player& player, int64_t now);
// POST /api/players/join {"code": "ABCD-EFGH"}: this device becomes the code's player, with a token of its own.
PlayerApiAnswer join_answer(Store& store, const std::string& body, int64_t now);
// POST /api/players/forget: the token sent stops working (a device told to forget its player).
PlayerApiAnswer forget_answer(Store& store, const std::string& token_hash);
// GET /player/ID: the player's page, or 404.
PlayerApiAnswer player_page_answer(Store& store, int64_t player_id, int64_t now);
