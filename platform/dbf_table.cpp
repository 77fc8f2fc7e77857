/*
 * Implements DbfTable: creating and opening table files, access to records through a window of
 * consecutive records, appends, packing and header rewrites. record and mutable_record call load
 * when a number lies outside the window. load and append call write_back first, so changed records
 * reach the file before the window is reused. mutable_record widens a dirty range and sets
 * changed_, and flush (also reached from close and the destructor) writes that range and then the
 * header.
 */
#include "platform/dbf_table.h"

#include <algorithm>
#include <cstring>

#include "platform/error.h"

namespace platform {

namespace {

// Large enough that sequential reads and appends cost about what plain file
// reads and writes do; small enough to keep per table.
constexpr std::size_t kWindowBytes = 256 * 1024;

// Reads the start of a table file: enough for any header, since header
// lengths are 16-bit.
constexpr std::size_t kLongestHeaderArea = dbf::kMaxHeaderLength + 1;

}  // namespace

DbfTable::DbfTable(OsFile file, std::vector<Field> fields,
                   std::size_t header_length, std::uint32_t record_count)
    : file_(std::move(file)),
      fields_(std::move(fields)),
      header_length_(header_length),
      record_length_(dbf::record_length_for(fields_)),
      record_count_(record_count) {
  // Window capacity in records is 262,144 / record length, at least 1. Records of 100 bytes give
  // 2,621, and records of 65,535 bytes give 4.
  capacity_ = static_cast<std::uint32_t>(
      std::max<std::size_t>(1, kWindowBytes / record_length_));
  window_.resize(std::size_t{capacity_} * record_length_);
}

DbfTable DbfTable::create(const std::string& file, std::vector<Field> fields) {
  int offset = 0;
  for (Field& field : fields) {
    dbf::check_field(field, file);
    // Zeroed so the fields kept here match what open reads back, where field_of_size sets a
    // character field's decimals to 0.
    if (field.type == 'C') field.decimals = 0;
    field.offset = offset;
    offset += field.width;
  }
  std::size_t header_length = dbf::header_length_for(fields);
  std::size_t record_length = dbf::record_length_for(fields);
  // These checks come before the file is created, so an unfit field list leaves any existing file
  // of that name as it was.
  if (header_length > dbf::kMaxHeaderLength)
    throw Error("cannot create", file,
                std::to_string(fields.size()) + " fields are too many for a table");
  if (record_length > dbf::kMaxRecordLength)
    throw Error("cannot create", file,
                "records of " + std::to_string(record_length) +
                    " bytes; a table's records hold at most 65,535");

  // A table is read where it was written, so only a regular file holds one.
  OsFile os_file(file, OsFile::Mode::kCreate, ReadBack::kYes);
  dbf::Header header;
  header.last_change = os_today();
  header.header_length = static_cast<std::uint16_t>(header_length);
  header.record_length = static_cast<std::uint16_t>(record_length);
  std::string layout = dbf::encode_layout(header, fields);
  // Only the header, descriptors and terminator are written. The record count is 0, and changed_
  // stays false until a change.
  os_file.write_at(0, layout.data(), layout.size());
  return DbfTable(std::move(os_file), std::move(fields), header_length, 0);
}

DbfTable DbfTable::open(const std::string& file) {
  OsFile os_file(file, OsFile::Mode::kReadWrite);
  std::uint64_t size = os_file.size();
  // Reads at most 65,536 bytes, enough for any header, or the whole file when it is shorter.
  // decode_layout checks the record area against the true size.
  std::string start(static_cast<std::size_t>(
                        std::min<std::uint64_t>(size, kLongestHeaderArea)),
                    '\0');
  // Shrinks to the bytes actually read, so decode_layout never sees zero fill as file content.
  start.resize(os_file.read_at(0, start.data(), start.size()));
  dbf::Layout layout = dbf::decode_layout(start, size, file);
  return DbfTable(std::move(os_file), std::move(layout.fields),
                  layout.header.header_length, layout.header.record_count);
}

DbfTable::~DbfTable() {
  if (!file_.is_open()) return;
  try {
    flush();
  } catch (...) {
    // Only reached when a run is already ending on an error.
  }
}

std::uint64_t DbfTable::offset_of(std::uint32_t number) const {
  // Record n starts after the header and n - 1 records. With header 129 and record length 16,
  // record 3 starts at 129 + 32 = 161.
  return header_length_ + std::uint64_t{number - 1} * record_length_;
}

const char* DbfTable::record(std::uint32_t number) {
  if (number < window_first_ || number >= window_first_ + window_count_)
    load(number);
  return window_.data() + std::size_t{number - window_first_} * record_length_;
}

char* DbfTable::mutable_record(std::uint32_t number) {
  record(number);
  std::uint32_t relative = number - window_first_;
  // An empty dirty range starts at this record. Otherwise the range widens to cover it, together
  // with any clean records in between, which are then written back unchanged.
  if (dirty_end_ == dirty_first_) {
    dirty_first_ = relative;
    dirty_end_ = relative + 1;
  } else {
    dirty_first_ = std::min(dirty_first_, relative);
    dirty_end_ = std::max(dirty_end_, relative + 1);
  }
  changed_ = true;
  return window_.data() + std::size_t{relative} * record_length_;
}

void DbfTable::load(std::uint32_t number) {
  // Access counts as sequential only when the record is the one just past the window's end.
  bool sequential = window_count_ > 0 && number == window_first_ + window_count_;
  write_back();
  // Sequential loads double the read-ahead (2, 4, 8, up to capacity_), and a jump resets it to one
  // record.
  read_ahead_ = sequential ? std::min(capacity_, std::max(2u, read_ahead_ * 2)) : 1;
  // Never reads past the last record: with 10 records and a read-ahead of 8, loading record 7
  // reads 4.
  std::uint32_t count = std::min(read_ahead_, record_count_ - number + 1);
  std::size_t bytes = std::size_t{count} * record_length_;
  window_first_ = number;
  // The window stays empty until the read succeeds, so a failed read leaves no records counted as
  // present.
  window_count_ = 0;
  if (file_.read_at(offset_of(number), window_.data(), bytes) != bytes)
    throw Error("cannot read", file_name(),
                "the file ends inside record " + std::to_string(number));
  window_count_ = count;
}

std::uint32_t DbfTable::append(char flag, const char* field_bytes) {
  if (record_count_ == dbf::kMaxRecordCount)
    throw Error("cannot write", file_name(), "too many records");
  std::uint32_t number = record_count_ + 1;
  // A new window starts unless the append continues the current one and there is room left.
  if (window_first_ + window_count_ != number || window_count_ == capacity_) {
    write_back();
    window_first_ = number;
    window_count_ = 0;
  }
  char* slot = window_.data() + std::size_t{window_count_} * record_length_;
  slot[0] = flag;
  std::memcpy(slot + 1, field_bytes, record_length_ - 1);
  ++window_count_;
  record_count_ = number;
  // Marks the new record dirty and the header changed. Both reach the file when the window moves
  // or at flush.
  mutable_record(number);
  return number;
}

void DbfTable::write_back() {
  if (dirty_end_ == dirty_first_) return;
  std::size_t from = std::size_t{dirty_first_} * record_length_;
  std::size_t bytes = std::size_t{dirty_end_ - dirty_first_} * record_length_;
  std::uint32_t first = window_first_ + dirty_first_;
  dirty_first_ = dirty_end_ = 0;
  file_.write_at(offset_of(first), window_.data() + from, bytes);
}

// Rewrites only the 32-byte header, with the current count and today's date, and leaves the
// descriptors as they are.
void DbfTable::write_header() {
  dbf::Header header;
  header.last_change = os_today();
  header.record_count = record_count_;
  header.header_length = static_cast<std::uint16_t>(header_length_);
  header.record_length = static_cast<std::uint16_t>(record_length_);
  std::string bytes = dbf::encode_header(header);
  file_.write_at(0, bytes.data(), bytes.size());
  changed_ = false;
}

void DbfTable::flush() {
  write_back();
  if (changed_) write_header();
}

std::uint32_t DbfTable::pack() {
  // Buffered changes go to the file first, because the pass reads records from the file and uses
  // window_ as its buffer.
  write_back();
  window_count_ = 0;
  read_ahead_ = 1;

  // Kept records only ever move towards the front, onto records that have
  // already been read, so one buffer and one pass are enough.
  std::uint32_t next_in = 1;
  std::uint32_t next_out = 1;
  while (next_in <= record_count_) {
    std::uint32_t count = std::min(capacity_, record_count_ - next_in + 1);
    std::size_t bytes = std::size_t{count} * record_length_;
    if (file_.read_at(offset_of(next_in), window_.data(), bytes) != bytes)
      throw Error("cannot read", file_name(),
                  "the file ends inside record " + std::to_string(next_in));
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      char* source = window_.data() + std::size_t{i} * record_length_;
      if (*source == dbf::kDeletedFlag) continue;
      if (kept != i)
        std::memmove(window_.data() + std::size_t{kept} * record_length_, source,
                     record_length_);
      ++kept;
    }
    // A block that is neither moved nor thinned is left alone on disk. With records 1 to 5 and
    // records 2 and 4 deleted, records 1, 3 and 5 are written from record 1 onward, and the file
    // is cut after the third.
    if (kept > 0 && (next_out != next_in || kept != count))
      file_.write_at(offset_of(next_out), window_.data(),
                     std::size_t{kept} * record_length_);
    next_out += kept;
    next_in += count;
  }
  record_count_ = next_out - 1;
  // With every record deleted, next_out is 1 and the file keeps only its header.
  file_.truncate(offset_of(next_out));
  write_header();
  return record_count_;
}

void DbfTable::close() {
  if (!file_.is_open()) return;
  // After this the file is closed, so the destructor does nothing.
  flush();
  file_.close();
}

}  // namespace platform
