#pragma once
// The key queue both backends keep under the game: key strings in arrival order, a count of
// real presses (auto-repeats excluded) for sys_wait_any_key, and the rule that tells a key
// wait from a single poll.
#include <cstddef>
#include <cstdint>
#include <string>

void key_queue_push(std::string key);
// An auto-repeat of a held key: dropped while KEY_QUEUE_REPEAT_ROOM keys wait unread. Only the play
// loop leaves keys unread (it looks at held keys, and drains the queue when the attempt ends), and
// an arrow held through a five-minute attempt would otherwise pile up thousands.
inline constexpr std::size_t KEY_QUEUE_REPEAT_ROOM = 64;
void key_queue_push_repeat(std::string key);
// A key going down that is not an auto-repeat.
void key_queue_count_press();
uint64_t key_queue_presses();
std::size_t key_queue_size();
// Keys pushed and keys gone from the queue (taken, or cleared away) since the program began: key
// number N (counting from 0) has been read once key_queue_taken() > N.
uint64_t key_queue_pushed();
uint64_t key_queue_taken();
// True when the queue is empty and the previous read found it empty too, with nothing drawn in
// between: the game is waiting for a key, and the backend may sleep until one comes.
bool key_queue_game_is_waiting();
// The oldest key, or "" (remembered for key_queue_game_is_waiting) when there is none.
std::string key_queue_take();
void key_queue_clear();
