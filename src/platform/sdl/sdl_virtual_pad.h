#pragma once
// Test build only: a virtual game controller driven through the FIFO that KELVARAN_VIRTUAL_PAD
// names, one command a line: "attach", "detach", "button a|b|back|start|up|down|left|right 0|1",
// "axis x|y VALUE" (the left stick, -32768..32767). The real-window tests play with it, and may
// write a press and its release at once: each state written is seen by the game.

#if KELVARAN_TEST_HOOKS
// Carries out the commands waiting in the FIFO; called with every event pump.
void virtual_pad_poll();
#else
inline void virtual_pad_poll() {}
#endif
