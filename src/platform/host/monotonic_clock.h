#pragma once
// The player's clock: steady seconds, offset by the wall clock at start so
// that every run reads different values.

double monotonic_seconds();
// Added to monotonic_seconds() gives sys_clock().
double clock_base();
