#include <gtest/gtest.h>

#include <string>

#include "platform/common/key_queue.h"

namespace {

// A key held where nothing reads the queue fills it only so far; real presses still all queue,
// and repeats queue again once the game reads.
TEST(KeyQueue, RepeatsNobodyReadsStopPilingUp) {
    key_queue_clear();
    for (int i = 0; i < 5000; ++i) key_queue_push_repeat("\xFFK");
    EXPECT_EQ(key_queue_size(), KEY_QUEUE_REPEAT_ROOM);
    key_queue_push("\x1b");
    EXPECT_EQ(key_queue_size(), KEY_QUEUE_REPEAT_ROOM + 1);
    while (key_queue_size() > 1) key_queue_take();
    EXPECT_EQ(key_queue_take(), "\x1b");
    key_queue_push_repeat("a");
    EXPECT_EQ(key_queue_take(), "a");
    key_queue_clear();
}

}  // namespace
