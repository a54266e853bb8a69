#pragma once
// The one way a backend pauses a running level, as P does: the desktop when its window is
// minimised, the page when it is hidden. The backend raises the request and ends its idle wait as
// an input would; sys_idle_until then arms it, and the play loop's next test of P (sys_key_held)
// takes it as P pressed and waits for a key as for P. A movement step disarms it again (the step's
// square is drawn only on the next pass), so taken only after an idle with no step since, the pause
// never falls between a step and the drawing of the player's square. A request not taken yet
// is dropped when the window is shown again, so a level started later is not paused by it.

// Set-1 scan code of P: the held-key test that takes a request.
inline constexpr int PAUSE_SCAN_CODE = 0x19;

// The backend: the window was minimised or the page hidden.
void pause_request_raise();
// The backend: the window is shown again; a request not taken yet is forgotten.
void pause_request_drop();
// A request is waiting: an idle should end at once.
bool pause_request_pending();
// sys_idle_until, after the backend's idle: a waiting request may be taken from now on.
void pause_request_arm();
// sys_checkpoint, at a movement step: a request armed before it waits for the next idle.
void pause_request_disarm();
// platform_calls.cpp, at a test of P: true once per armed request.
bool pause_request_take();
