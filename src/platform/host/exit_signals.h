#pragma once
// SIGTERM, SIGINT and SIGHUP end the game at once, from the signal handler itself: no event loop,
// and so no display server, is needed to see them. A save in progress is finished first.

// Installs the handlers and ignores SIGPIPE; a SIGHUP ignored by whoever started the game (nohup) stays ignored.
void exit_signals_install();
