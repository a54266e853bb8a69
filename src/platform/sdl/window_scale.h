#pragma once
// How big the game's window opens, as a whole multiple of 800x600.

// Room a window manager's frame and title bar take around the window.
inline constexpr int WINDOW_FRAME_ROOM_WIDTH = 16;
inline constexpr int WINDOW_FRAME_ROOM_HEIGHT = 48;
inline constexpr int WINDOW_SCALE_MAX = 6;

// The largest multiple that fits a desktop whose usable area (without panels) has this many pixels,
// with room for the frame; `requested` (1..6) when it is smaller, or when the desktop's size is
// unknown (0). Never less than 1.
int window_multiple_for(int requested, int usable_width, int usable_height);
