#ifndef TALVOREN_PLATFORM_BYTE_STREAM_H_
#define TALVOREN_PLATFORM_BYTE_STREAM_H_

#include <string>
#include <string_view>

#include "platform/os_file.h"

namespace platform {

// Low-level byte-stream files. A file that cannot be opened, created, read
// or written throws Error: a batch run never goes on with an empty result.
class ByteStream {
 public:
  ByteStream() = default;
  explicit ByteStream(OsFile file) : file_(std::move(file)) {}
  OsFile& file() { return file_; }

  // Reads up to n bytes, served from a read-ahead block: a copy in small
  // chunks costs one system call per block, not one per chunk.
  std::size_t read(char* data, std::size_t n);

 private:
  static constexpr std::size_t kReadAhead = 64 * 1024;

  OsFile file_;
  std::string read_ahead_;
  std::size_t read_position_ = 0;
};

ByteStream open_for_reading(std::string_view name);
// The kept file itself, from its start: its name is not opened again.
ByteStream open_for_reading(const KeepUnchanged& kept);
// Created or truncated.
ByteStream create_file(std::string_view name, ReadBack read_back = ReadBack::kNo);
// Reads up to n bytes into the start of `buffer`, its other bytes unchanged,
// and returns the count (0 at the end). REQUIRES: buffer.size() >= n.
int read_bytes(ByteStream& stream, std::string& buffer, int n);
// Writes `text`, or its first n bytes (at most all; nothing for n <= 0).
void write_bytes(ByteStream& stream, std::string_view text);
void write_bytes(ByteStream& stream, std::string_view text, int n);
void close_file(ByteStream& stream);
// Silent, and never fails: a file that is missing or cannot be erased stays
// as it is; creating it afterwards reports what stands in the way.
void erase_file(std::string_view name);
bool file_exists(std::string_view name);  // a file or a directory

}  // namespace platform

#endif  // TALVOREN_PLATFORM_BYTE_STREAM_H_
