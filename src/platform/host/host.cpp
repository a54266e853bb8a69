/*
 * Answers questions about the process and its surroundings: its arguments, environment, error
 * stream and local date. The command line is empty until sys_set_arguments has run.
 */
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/host/host.h"
#include "platform/platform.h"

namespace {

std::string command_line;

}  // namespace

void sys_set_arguments(int argc, char** argv) {
    command_line.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command_line += ' ';
        command_line += argv[i];
    }
}

std::string sys_command_line() { return command_line; }

// Not journalled: the game only finds its score folder with it, and a replay writes nothing there.
std::string sys_getenv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void sys_report(std::string_view line) {
    // A string_view need not end in a zero byte, so the precision bounds the print.
    std::fprintf(stderr, "kelvaran: %.*s\n", static_cast<int>(line.size()), line.data());
}

std::string host_date() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    // tm_mon counts from 0 and tm_year from 1900: 4 and 125 print as 05 and 2025.
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    return text;
}
