/*
 * Two flags make a pause a two-step handshake: only a raised request can be armed, and taking an
 * armed one clears both.
 */
#include "platform/common/pause_request.h"

namespace {

bool requested = false;
bool armed = false;

}  // namespace

void pause_request_raise() { requested = true; }

void pause_request_drop() { requested = armed = false; }

bool pause_request_pending() { return requested; }

void pause_request_arm() { armed = requested; }

void pause_request_disarm() { armed = false; }

bool pause_request_take() {
    if (!armed) return false;
    requested = armed = false;
    return true;
}
