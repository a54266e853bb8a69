#pragma once
// What files.cpp offers the rest of the platform: a count of the score files written whole, so a
// backend whose disk is only a copy (the browser's) knows when to store it; a copy from a stream.
#include <cstdint>
#include <cstdio>
#include <string>

uint64_t files_saved();
// A file removed counts as a save: the browser's stored copy must lose it too.
void files_note_removal();
// Replaces the file atomically, as sys_write_file does, with everything the stream holds from its start.
bool files_write_copy(const std::string& path, std::FILE* source);
// Keeps the reason sys_file_error gives for a failed file call: the system's words for an errno, or a text.
void files_note_error(int error_number);
void files_note_reason(const std::string& reason);
