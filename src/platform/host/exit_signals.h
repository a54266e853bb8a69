#pragma once
// SIGTERM, SIGINT and SIGHUP end the game at once, from the signal handler itself: no event loop,
// and so no display server, is needed to see them. A save in progress is finished first.

// Installs the handlers and ignores SIGPIPE; a SIGHUP ignored by whoever started the game (nohup) stays ignored.
void exit_signals_install();

// While a recording is being made, a signal to end only marks the exit as pending: the game's next
// call to the machine ends the run with exit(), and the recording gets its end mark. A second
// signal, or two seconds without such a call (a frozen display server), ends it at once.
void exit_signals_defer(bool defer);
bool exit_signal_pending();
