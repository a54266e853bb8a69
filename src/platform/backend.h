#pragma once
// What each backend (SDL2 for players, headless for tests, the browser) provides under the
// platform calls of platform.h. Only platform_calls.cpp calls these, so anything that must see
// every answer the machine gives the game (a recording) sits in one place.
#include <string>
#include <string_view>

// Same contracts as the sys_ functions of the same names in platform.h.
struct ScreenRequest;
bool backend_open_screen(const ScreenRequest& request);
void backend_set_window_icon();
void backend_hide_pointer();
void backend_text_entry(bool active, std::string_view shown);
// A save is about to lock the score file: files another program may have stored meanwhile (the
// page's other tabs) are read in again first, so the save merges their entries.
void backend_refresh_files();
int backend_window_scales();
void backend_change_screen(int scale, bool integer_scale);
std::string backend_read_key();
bool backend_key_held(int scan_code);
void backend_wait_any_key();
void backend_idle_until(double clock_time);
double backend_clock();
// A replay: shows what is drawn and waits until the backend's clock reaches clock_time (infinite:
// a paused replay) or a key is pressed; the key ("" at the time). Real keys reach nothing else.
std::string backend_replay_wait(double clock_time);
// A replay running ahead out of sight (a seek): a key pressed meanwhile, or "", without waiting
// and without showing anything; the browser gets its turn now and then, so Esc reaches it.
std::string backend_replay_poll();
// A replay being watched: the status line shown under or over the picture, never drawn into the
// framebuffer (so no screenshot and no check sees it).
void backend_replay_status(const std::string& line);
// A request to the server is under way (asked about once a second, or more often while data
// moves): the window keeps answering and shows what was drawn. True when the player asks to
// stop waiting (Esc, which goes no further, or the close button, whose event still ends the game).
bool backend_network_wait();
