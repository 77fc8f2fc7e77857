/*
 * Opens, reads, writes and closes byte streams over OsFile, and erases or tests files by name.
 * Reads pass through ByteStream::read, which refills a read-ahead block from the file and copies
 * out of it, while writes go straight to the file. read_bytes and both write_bytes go through
 * open_file first, so a closed or never-opened stream throws an EBADF error before any size check.
 */
#include "platform/byte_stream.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/error.h"

namespace platform {

namespace {

// A stream that was never opened, or is closed already, cannot be used: the
// caller gets the error at once instead of an empty read or a lost write.
OsFile& open_file(ByteStream& stream, const char* operation) {
  OsFile& file = stream.file();
  if (!file.is_open()) {
    throw system_error(operation,
                       file.name().empty() ? "(no file)" : file.name(), EBADF);
  }
  return file;
}

}  // namespace

std::size_t ByteStream::read(char* data, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    // The block is used up or was never filled, so it is refilled. For n = 100,000 the first pass
    // copies 65,536 bytes, and the second refills and copies the remaining 34,464.
    if (read_position_ == read_ahead_.size()) {
      read_ahead_.resize(kReadAhead);
      // Grows to a full block for the read, then shrinks to the bytes the file gave, so size()
      // marks where valid data ends.
      read_ahead_.resize(file_.read(read_ahead_.data(), kReadAhead));
      read_position_ = 0;
      // Nothing read means end of file, and the loop returns the short count.
      if (read_ahead_.empty()) break;
    }
    std::size_t take = std::min(n - done, read_ahead_.size() - read_position_);
    std::copy_n(read_ahead_.data() + read_position_, take, data + done);
    read_position_ += take;
    done += take;
  }
  return done;
}

ByteStream open_for_reading(std::string_view name) {
  return ByteStream(OsFile(std::string(name), OsFile::Mode::kRead));
}

ByteStream open_for_reading(const KeepUnchanged& kept) {
  return ByteStream(kept.reading());
}

ByteStream create_file(std::string_view name, ReadBack read_back) {
  return ByteStream(OsFile(std::string(name), OsFile::Mode::kCreate, read_back));
}

int read_bytes(ByteStream& stream, std::string& buffer, int n) {
  OsFile& file = open_file(stream, "cannot read");
  // This check follows open_file, so a closed stream throws even for n <= 0.
  if (n <= 0) return 0;
  if (buffer.size() < static_cast<std::size_t>(n)) {
    throw Error("cannot read", file.name(),
                "buffer of " + std::to_string(buffer.size()) +
                    " bytes is shorter than " + std::to_string(n));
  }
  return static_cast<int>(stream.read(buffer.data(), static_cast<std::size_t>(n)));
}

void write_bytes(ByteStream& stream, std::string_view text) {
  OsFile& file = open_file(stream, "cannot write");
  file.write(text.data(), text.size());
}

void write_bytes(ByteStream& stream, std::string_view text, int n) {
  OsFile& file = open_file(stream, "cannot write");
  if (n <= 0) return;
  file.write(text.data(), std::min(text.size(), static_cast<std::size_t>(n)));
}

void close_file(ByteStream& stream) { stream.file().close(); }

void erase_file(std::string_view name) { os_erase_file(std::string(name)); }

bool file_exists(std::string_view name) {
  return os_file_exists(std::string(name));
}

}  // namespace platform
