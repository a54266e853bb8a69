#pragma once
// The files recordings live in: read whole within a limit, and written from the moment a game is
// up, without harming an existing file before then. Only the journal calls these.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// Reads at most `limit` + 1 bytes (one more tells a file that is too large); refused at once when
// the first bytes are not `magic`, so a device of endless bytes costs a few. A directory, a FIFO
// with no writer or an unreadable file gets false with a one-line reason naming the path.
bool host_read_recording(const std::string& path, std::string_view magic, std::size_t limit, std::vector<uint8_t>& out,
                         std::string& error);

// A recording file being made: opened (created when missing) without being truncated.
struct RecordingSink {
    int fd = -1;
    bool created = false;  // made by host_open_recording: removed again if nothing was ever written
    bool regular = false;
    bool started = false;  // truncated and written to
    std::string path;
};
// Opens the file for writing; false with a reason, and the file as it was, when it cannot be
// written, is a directory, is a FIFO nobody reads (never waited on), is one of `kept` (the same
// device and inode, by any name) or holds something that is not a recording (its first bytes
// are not `magic`).
bool host_open_recording(const std::string& path, const std::vector<SysKeptFile>& kept, std::string_view magic,
                         RecordingSink& sink, std::string& error);
// Writes bytes at the end; the first write empties the file first. False (errno set) on any failure.
bool host_write_recording(RecordingSink& sink, const uint8_t* data, std::size_t size);
// Closes it; a file that was created and never started is removed. False when the close failed.
bool host_close_recording(RecordingSink& sink);
