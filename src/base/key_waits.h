#pragma once
// Waiting for keys on the key queue.
#include <string>

// Reads keys until the queue is empty: keys pressed earlier (arrows held in play too) are dropped.
void drain_keys();
// Polls the key queue until a key comes, and returns it.
std::string next_key();
// Drains, then reads keys until Enter (or Esc) comes; every other key is read and dropped.
void wait_for_enter();
void wait_for_esc();
