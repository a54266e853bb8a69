#pragma once
// Timestamps for the window bench: with KELVARAN_TRACE=path set, the backend
// appends one line per present or idle wake-up to that file. Off by default.

// Appends "<what> <a> <b>", the monotonic times a and b written as clock (epoch) seconds.
void trace_event(const char* what, double a, double b);
