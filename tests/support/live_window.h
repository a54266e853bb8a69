#pragma once
// The game's real X window driven as a person would: screenshots through xwd, keys through
// xdotool, the text and the board read back from what the window shows.
#include <string>

#include "play/board_palette.h"
#include "screen_image.h"

struct LiveWindow {
    std::string id;         // the X window, as xdotool and xwd name it
    std::string shot_path;  // where each screenshot goes
};

// A fresh screenshot of the window; false when xwd fails or writes no readable picture.
bool shoot_window(const LiveWindow& window, Image& shot);
// The text cells of an 800x600 window's picture, as describe_screen writes them; empty when the
// shot holds no such picture.
std::string window_text(const Image& shot);
// One key pressed and released; false when xdotool fails.
bool press_key(const std::string& key);
// Waits, sleeping: the tools give the game its time, they never spin.
void pause_for(double seconds);

struct WalkResult {
    bool ok = false;
    std::string error;        // why the walk failed
    int runs = 0;             // straight runs held
    int expected_trail = -1;  // walking to the exit: the trail the level-complete screen must count
};

// Holds the arrow key (or, with wasd, the letter) of the next straight run of a shortest way to
// the exit or to the nearest poison pellet until the board goes away, and checks every reading of
// the player's square against the run just held.
WalkResult walk_window(const LiveWindow& window, bool to_poison, const BoardPalette& palette, bool wasd);
