/*
 * Holds keys first in, first out, with running totals that tell whether a given key has left the
 * queue. An empty read also notes the screen's draw count, which a later check compares to tell
 * waiting from polling.
 */
#include "platform/common/key_queue.h"

#include <deque>

#include "platform/common/screen_buffer.h"

namespace {

std::deque<std::string> queue;
uint64_t presses = 0;
uint64_t pushed = 0, taken = 0;
bool last_read_empty = false;
uint64_t draws_at_empty_read = 0;

}  // namespace

void key_queue_push(std::string key) {
    queue.push_back(std::move(key));
    ++pushed;
}

void key_queue_push_repeat(std::string key) {
    if (queue.size() < KEY_QUEUE_REPEAT_ROOM) key_queue_push(std::move(key));
}

void key_queue_count_press() { ++presses; }

uint64_t key_queue_presses() { return presses; }

std::size_t key_queue_size() { return queue.size(); }

uint64_t key_queue_pushed() { return pushed; }

uint64_t key_queue_taken() { return taken; }

bool key_queue_game_is_waiting() {
    // A draw since the empty read means the game is still doing work between polls, so this is
    // false.
    return queue.empty() && last_read_empty && screen_draw_count() == draws_at_empty_read;
}

std::string key_queue_take() {
    if (queue.empty()) {
        last_read_empty = true;
        draws_at_empty_read = screen_draw_count();
        return "";
    }
    last_read_empty = false;
    std::string key = std::move(queue.front());
    queue.pop_front();
    ++taken;
    return key;
}

void key_queue_clear() {
    queue.clear();
    // Cleared keys count as gone: with 10 pushed and 7 taken, taken becomes 10, so pushed minus
    // taken still equals the queue size.
    taken = pushed;
    presses = 0;
    last_read_empty = false;
}
