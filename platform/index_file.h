#ifndef TALVOREN_PLATFORM_INDEX_FILE_H_
#define TALVOREN_PLATFORM_INDEX_FILE_H_

// The index file layout. All integers are little-endian.
//
// Header, 16 bytes at offset 0:
//   offset  size  meaning
//   0       4     magic "TVIX"
//   4       4     key length k (every key of the index has it)
//   8       4     entry count n
//   12      1     1 when the index is unique (one entry per key), else 0
//   13      1     zero
//   14      2     length t of the key text
// Then the key text (t bytes: the expression the keys were made from, for a
// reader of the file), then n entries in visiting order:
//   offset  size  meaning
//   0       k     key bytes
//   k       4     record number (from 1)
//
// Visiting order: keys ascending as unsigned bytes, equal keys by record
// number. A unique index holds each key once, with its lowest record number.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::idx {

inline constexpr char kMagic[4] = {'T', 'V', 'I', 'X'};
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kKeyLengthOffset = 4;
inline constexpr std::size_t kEntryCountOffset = 8;
inline constexpr std::size_t kUniqueOffset = 12;
inline constexpr std::size_t kKeyTextLengthOffset = 14;
inline constexpr std::size_t kRecordNumberSize = 4;
inline constexpr std::size_t kMaxKeyTextLength = 65535;

struct Header {
  std::uint32_t key_length = 0;
  std::uint32_t entry_count = 0;
  bool unique = false;
  std::string key_text;
};

// The header and the key text.
std::string encode_header(const Header& header);
// Throws Error("cannot open", file, "not a valid index (...)").
Header decode_header(std::string_view bytes, const std::string& file);

std::string encode_entry(std::string_view key, std::uint32_t record);
// REQUIRES: bytes.size() >= key_length + 4.
std::uint32_t decode_entry(std::string_view bytes, std::uint32_t key_length,
                           std::string* key);

// Collects the keys of a table's records in record order and sorts them into
// the visiting order. Holds keys and record numbers only. A unique builder
// drops repeated keys as it goes (sorting and keeping each key's first entry
// whenever its buffer has doubled), so its memory follows the number of
// distinct keys, not of records.
class Builder {
 public:
  // `file` names the index in errors.
  Builder(std::string file, bool unique);

  // REQUIRES: records are added in ascending order. Every key must have the
  // length of the first; another length throws Error.
  void add(std::string_view key, std::uint32_t record);
  // Sorts what was added; afterwards key(i) and record(i) give the entries
  // in visiting order.
  void finish();

  std::size_t size() const { return records_.size(); }
  std::uint32_t key_length() const { return key_length_; }
  std::string_view key(std::size_t i) const;
  std::uint32_t record(std::size_t i) const { return records_[i]; }
  const std::vector<std::uint32_t>& records() const { return records_; }

 private:
  void sort_entries();

  std::string file_;
  bool unique_;
  bool has_length_ = false;
  std::uint32_t key_length_ = 0;
  std::string keys_;  // key_length_ bytes per entry
  std::vector<std::uint32_t> records_;
  std::size_t compact_at_;
};

// Writes the finished builder's entries to `file` (replacing it).
void write_index_file(const std::string& file, const std::string& key_text,
                      bool unique, const Builder& entries);

// The entries of an index file in visiting order, with their keys.
struct Entries {
  Header header;
  std::vector<std::string> keys;
  std::vector<std::uint32_t> records;
};
// The entries of the index file whose bytes these are. Throws
// Error("cannot open", file, "not a valid index (...)") unless the bytes
// after the key text are exactly the entries the header counts.
Entries decode_entries(std::string_view bytes, const std::string& file);
Entries read_index_file(const std::string& file);

}  // namespace platform::idx

#endif  // TALVOREN_PLATFORM_INDEX_FILE_H_
