// The game's calls that a backend answers, passed through one place.
#include "platform/backend.h"
#include "platform/platform.h"

bool sys_open_screen(bool windowed) { return backend_open_screen(windowed); }

void sys_set_window_icon() { backend_set_window_icon(); }

void sys_hide_pointer() { backend_hide_pointer(); }

std::string sys_read_key() { return backend_read_key(); }

bool sys_key_held(int scan_code) { return backend_key_held(scan_code); }

void sys_wait_any_key() { backend_wait_any_key(); }

void sys_idle_until(double clock_time) { backend_idle_until(clock_time); }

double sys_clock() { return backend_clock(); }
