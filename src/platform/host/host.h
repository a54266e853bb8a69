#pragma once
// The machine's own answers under the platform calls that a recording must see or a replay must
// not make: platform_calls.cpp journals and guards them, so only it calls these.
#include <cstddef>
#include <string>
#include <vector>

// Same contracts as the sys_ functions of the same names in platform.h.
std::string host_date();
long host_file_length(const std::string& path);
bool host_read_file(const std::string& path, void* buffer, std::size_t size);
bool host_write_file(const std::string& path, const void* data, std::size_t size);
bool host_write_file_over(const std::string& path, const void* data, std::size_t size, const void* expected,
                          std::size_t expected_size);
bool host_make_dir(const std::string& path);
int host_lock_file(const std::string& path, double max_seconds);
std::vector<std::string> host_list_files(const std::string& dir, std::size_t max_names);
bool host_remove_file(const std::string& path);
bool host_copy_file(const std::string& from, const std::string& to, std::size_t max_size);
// A replay writes nothing, so no failure of a file call is left to tell.
void host_forget_file_error();
