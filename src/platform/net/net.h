#pragma once
// The network under sys_http: libcurl on the desktop, the page's fetch in the browser. Only
// platform_calls.cpp calls it, so a recording sees every answer and a replay sends nothing.
#include "platform/platform.h"

// Same contract as sys_http. `stop_waiting` is called while the answer is awaited; true from it
// stops the request, answered as status 0.
HttpAnswer net_exchange(const HttpRequest& request, bool (*stop_waiting)());
// The server the game came from: the page's own origin in the browser, "" on the desktop.
std::string net_home_server();
