#pragma once
// Test builds only (KELVARAN_TEST_HOOKS): make one step of the next save fail, or make writes
// short and interrupted, to prove a save never leaves a half-written file.
#include <cstddef>
#include <string>

// The steps of sys_write_file, in the order it takes them.
inline constexpr int FILE_STEP_CHECK_TARGET = 1;  // the target must not be a directory
inline constexpr int FILE_STEP_CREATE_TEMP = 2;
inline constexpr int FILE_STEP_WRITE = 3;  // fails after writing half of the bytes
inline constexpr int FILE_STEP_SYNC_FILE = 4;
inline constexpr int FILE_STEP_CLOSE = 5;
inline constexpr int FILE_STEP_RENAME = 6;
inline constexpr int FILE_STEP_SYNC_DIR = 7;  // after the rename: the new file is already in place
inline constexpr int FILE_STEP_COUNT = 7;
// Where a guarded save that found another run's save in its way puts that save back: it can be
// stopped there, not failed.
inline constexpr int FILE_STOP_SWAP_BACK = 8;

// The given step of the next sys_write_file fails as if the system call had; 0 cancels.
void files_fail_at_step(int step);
// The process stops itself (SIGSTOP) just before the given step of its saves, once for each step
// asked, as Ctrl+Z midway would stop it, and goes on from there once continued; 0 cancels them all.
void files_stop_at_step(int step);
// While on, every write call takes at most a few bytes and every other one is interrupted (EINTR).
void files_choppy_writes(bool on);
// The name of the temporary file tried on the given attempt (0, 1, ...) when saving to target.
std::string files_temp_path(const std::string& target, int attempt);
