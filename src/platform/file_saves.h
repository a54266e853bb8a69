#pragma once
// Counts the score files written whole, so a backend whose disk is only a copy (the browser's)
// knows when to store it.
#include <cstdint>
#include <string>

uint64_t files_saved();
// Keeps the reason sys_file_error gives for a failed file call: the system's words for an errno, or a text.
void files_note_error(int error_number);
void files_note_reason(const std::string& reason);
