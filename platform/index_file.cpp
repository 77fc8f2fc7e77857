/*
 * Reads and writes index files: a fixed 16-byte header, the key text, then fixed-size entries of
 * key bytes followed by a four-byte record number. Builder gathers equal-length keys and their
 * record numbers in one flat byte buffer and a parallel vector. For a unique index it sorts and
 * drops repeated keys whenever its count reaches a threshold, and finish() puts everything in
 * visiting order. write_index_file encodes the header and the builder's entries and writes them in
 * chunks. read_index_file loads a whole file, and decode_entries checks the file's size against
 * the header's count before splitting it.
 */
#include "platform/index_file.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/dbf_format.h"
#include "platform/error.h"
#include "platform/os_file.h"

namespace platform::idx {

namespace {

// A unique builder first compacts at this many entries, then whenever the
// entries have doubled since the last compaction.
constexpr std::size_t kFirstCompaction = 4096;

// Encoded bytes are gathered up to this size before each write_at, so every write except the last
// is at least this large.
constexpr std::size_t kWriteBuffer = 256 * 1024;

Error invalid(const std::string& file, const std::string& why) {
  return Error("cannot open", file, "not a valid index (" + why + ")");
}

}  // namespace

std::string encode_header(const Header& header) {
  // The fixed part starts zero-filled, so byte 13 stays zero as the layout requires.
  std::string bytes(kHeaderSize, '\0');
  std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  dbf::encode_u32(&bytes[kKeyLengthOffset], header.key_length);
  dbf::encode_u32(&bytes[kEntryCountOffset], header.entry_count);
  bytes[kUniqueOffset] = header.unique ? 1 : 0;
  // A key text longer than 65535 bytes is cut to fit the two-byte length field, so the stored text
  // can be shorter than header.key_text.
  std::size_t text_length = std::min(header.key_text.size(), kMaxKeyTextLength);
  dbf::encode_u16(&bytes[kKeyTextLengthOffset],
                  static_cast<std::uint16_t>(text_length));
  bytes.append(header.key_text, 0, text_length);
  return bytes;
}

Header decode_header(std::string_view bytes, const std::string& file) {
  if (bytes.size() < kHeaderSize) throw invalid(file, "too short for a header");
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    throw invalid(file, "no TVIX mark");
  Header header;
  header.key_length = dbf::decode_u32(&bytes[kKeyLengthOffset]);
  header.entry_count = dbf::decode_u32(&bytes[kEntryCountOffset]);
  header.unique = bytes[kUniqueOffset] != 0;
  std::size_t text_length = dbf::decode_u16(&bytes[kKeyTextLengthOffset]);
  // A declared text length that runs past the bytes is rejected here; otherwise substr would
  // quietly take fewer bytes.
  if (bytes.size() < kHeaderSize + text_length)
    throw invalid(file, "too short for its key text");
  header.key_text.assign(bytes.substr(kHeaderSize, text_length));
  return header;
}

std::string encode_entry(std::string_view key, std::uint32_t record) {
  std::string bytes(key);
  // The resize adds four zero bytes, which encode_u32 then fills. For example, a 6-byte key gives
  // a 10-byte entry with the record number at offset 6.
  bytes.resize(key.size() + kRecordNumberSize);
  dbf::encode_u32(&bytes[key.size()], record);
  return bytes;
}

std::uint32_t decode_entry(std::string_view bytes, std::uint32_t key_length,
                           std::string* key) {
  // A null key skips the copy when only the record number is wanted.
  if (key != nullptr) key->assign(bytes.substr(0, key_length));
  return dbf::decode_u32(&bytes[key_length]);
}

Builder::Builder(std::string file, bool unique)
    : file_(std::move(file)), unique_(unique), compact_at_(kFirstCompaction) {}

void Builder::add(std::string_view key, std::uint32_t record) {
  if (!has_length_) {
    // The first key fixes the length for the whole builder, which lets keys_ be sliced at i *
    // key_length_.
    key_length_ = static_cast<std::uint32_t>(key.size());
    has_length_ = true;
  } else if (key.size() != key_length_) {
    throw Error("cannot create", file_,
                "keys of different lengths (" + std::to_string(key_length_) +
                    " and " + std::to_string(key.size()) + ")");
  }
  keys_.append(key);
  records_.push_back(record);
  // For example, after the first compaction at 4096 entries, 1000 surviving keys set the next one
  // at max(4096, 2000) = 4096 entries, while 3000 surviving keys set it at 6000.
  if (unique_ && records_.size() >= compact_at_) {
    sort_entries();
    compact_at_ = std::max(kFirstCompaction, 2 * records_.size());
  }
}

// A non-unique builder is sorted only here; key(i) and record(i) follow visiting order only after
// this call.
void Builder::finish() { sort_entries(); }

std::string_view Builder::key(std::size_t i) const {
  return std::string_view(keys_).substr(i * key_length_, key_length_);
}

void Builder::sort_entries() {
  // The sort works on indices instead of moving fixed-length keys, and the keys and records are
  // then copied into new buffers in that order.
  std::vector<std::uint32_t> order(records_.size());
  std::iota(order.begin(), order.end(), 0u);
  const char* keys = keys_.data();
  std::size_t length = key_length_;
  auto key_less = [&](std::uint32_t a, std::uint32_t b) {
    return std::memcmp(keys + a * length, keys + b * length, length) < 0;
  };
  // Ties are broken by record number, so equal keys end up in ascending record order, as the file
  // format requires.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    int by_key = std::memcmp(keys + a * length, keys + b * length, length);
    if (by_key != 0) return by_key < 0;
    return records_[a] < records_[b];
  });
  if (unique_) {
    // Of equal keys the first, the lowest record number, stays.
    auto same_key = [&](std::uint32_t a, std::uint32_t b) {
      // Two entries count as the same here when memcmp finds their keys equal; record numbers are
      // ignored.
      return !key_less(a, b) && !key_less(b, a);
    };
    order.erase(std::unique(order.begin(), order.end(), same_key), order.end());
  }
  std::string sorted_keys;
  sorted_keys.reserve(order.size() * length);
  std::vector<std::uint32_t> sorted_records;
  sorted_records.reserve(order.size());
  for (std::uint32_t i : order) {
    sorted_keys.append(keys + i * length, length);
    sorted_records.push_back(records_[i]);
  }
  // Both buffers are replaced together, so key(i) and record(i) stay paired.
  keys_ = std::move(sorted_keys);
  records_ = std::move(sorted_records);
}

void write_index_file(const std::string& file, const std::string& key_text,
                      bool unique, const Builder& entries) {
  // kCreate cuts any existing file to nothing, so the index is written afresh from offset 0.
  OsFile out(file, OsFile::Mode::kCreate);
  Header header;
  // An empty builder reports a key length of 0, so its file is a header with no entries.
  header.key_length = entries.key_length();
  header.entry_count = static_cast<std::uint32_t>(entries.size());
  header.unique = unique;
  header.key_text = key_text;
  std::string buffer = encode_header(header);
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    buffer += encode_entry(entries.key(i), entries.record(i));
    if (buffer.size() >= kWriteBuffer) {
      out.write_at(offset, buffer.data(), buffer.size());
      offset += buffer.size();
      buffer.clear();
    }
  }
  // The rest, or for an empty builder the header alone, goes in one last write. close() then
  // reports a failure that the destructor would hide.
  out.write_at(offset, buffer.data(), buffer.size());
  out.close();
}

Entries decode_entries(std::string_view bytes, const std::string& file) {
  Entries entries;
  entries.header = decode_header(bytes, file);
  const std::uint32_t key_length = entries.header.key_length;
  const std::uint32_t count = entries.header.entry_count;
  std::size_t at = kHeaderSize + entries.header.key_text.size();
  // Counted by division: entry count times entry size can pass 64 bits.
  const std::uint64_t entry_size = std::uint64_t{key_length} + kRecordNumberSize;
  // decode_header has already checked that the bytes reach past the key text, so this subtraction
  // cannot wrap.
  const std::uint64_t rest = bytes.size() - at;
  // For example, a key length of 6 gives 10-byte entries: 35 remaining bytes fail the remainder
  // test, and 30 pass only when the count is 3.
  if (rest % entry_size != 0 || rest / entry_size != count)
    throw invalid(file, "size does not match " + std::to_string(count) + " entries");
  entries.keys.reserve(count);
  entries.records.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string key;
    entries.records.push_back(decode_entry(bytes.substr(at, entry_size), key_length, &key));
    entries.keys.push_back(std::move(key));
    at += entry_size;
  }
  return entries;
}

Entries read_index_file(const std::string& file) {
  OsFile in(file, OsFile::Mode::kRead);
  std::string bytes(static_cast<std::size_t>(in.size()), '\0');
  // The buffer is cut to what read_at actually returned, so a file that shrank after size() is
  // decoded at its real length.
  bytes.resize(in.read_at(0, bytes.data(), bytes.size()));
  return decode_entries(bytes, file);
}

}  // namespace platform::idx
