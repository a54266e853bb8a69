#pragma once
// Timestamps for the window bench, in test builds only (KELVARAN_TEST_HOOKS): with
// KELVARAN_TRACE=path set, the backend appends one line per present or idle wake-up to that file.

#if KELVARAN_TEST_HOOKS
// Appends "<what> <a> <b>", the monotonic times a and b written as clock (epoch) seconds.
void trace_event(const char* what, double a, double b);
#else
inline void trace_event(const char*, double, double) {}
#endif
