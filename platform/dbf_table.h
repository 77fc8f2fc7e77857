#ifndef TALVOREN_PLATFORM_DBF_TABLE_H_
#define TALVOREN_PLATFORM_DBF_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbf_format.h"
#include "platform/os_file.h"

namespace platform {

// One open table file with record access by number (from 1). Records pass
// through one window of consecutive records in memory: changed records are
// written back when the window moves, appends collect at the end of the file
// until the window is full. The window reads ahead only while access runs
// sequentially (growing by doubling), so an index walk that jumps between
// records reads one record per step. A table is never held whole in memory.
class DbfTable {
 public:
  // Creates `file` (replacing one of that name) with these fields and no
  // records. Throws Error for fields the layout cannot hold.
  static DbfTable create(const std::string& file, std::vector<Field> fields);
  // Opens an existing table file for reading and writing; throws Error when
  // it is missing or not a valid table.
  static DbfTable open(const std::string& file);

  DbfTable(DbfTable&&) noexcept = default;
  // Not assignable: the table assigned over would lose its buffered records.
  DbfTable& operator=(DbfTable&&) = delete;
  // Writes back what the window holds, ignoring failures; call close() where
  // a failure must be seen.
  ~DbfTable();

  const std::string& file_name() const { return file_.name(); }
  const std::vector<Field>& fields() const { return fields_; }
  std::size_t record_length() const { return record_length_; }
  std::uint32_t record_count() const { return record_count_; }

  // The record's bytes: flag byte, then the fields. Valid until the next call
  // on this table. REQUIRES: 1 <= number <= record_count().
  const char* record(std::uint32_t number);
  // The same, to be changed in place; written back later.
  char* mutable_record(std::uint32_t number);
  // Appends a record of this flag byte and these field bytes
  // (record_length() - 1 of them) and returns its number.
  std::uint32_t append(char flag, const char* field_bytes);
  // Removes the records flagged deleted, moving the kept ones down in place
  // and cutting the file; returns the new record count.
  std::uint32_t pack();

  // Writes changed records and, after any change, the header with the new
  // count and today's date.
  void flush();
  void close();

 private:
  DbfTable(OsFile file, std::vector<Field> fields, std::size_t header_length,
           std::uint32_t record_count);

  std::uint64_t offset_of(std::uint32_t number) const;
  void load(std::uint32_t number);
  void write_back();
  void write_header();

  OsFile file_;
  std::vector<Field> fields_;
  std::size_t header_length_ = 0;
  std::size_t record_length_ = 0;
  std::uint32_t record_count_ = 0;
  bool changed_ = false;  // since the header was last written

  // The window: records [window_first_, window_first_ + window_count_).
  std::vector<char> window_;
  std::uint32_t capacity_ = 1;      // records the window can hold
  std::uint32_t window_first_ = 1;
  std::uint32_t window_count_ = 0;
  std::uint32_t read_ahead_ = 1;    // records the next sequential load reads
  // Changed records within the window: [dirty_first_, dirty_end_), relative.
  std::uint32_t dirty_first_ = 0;
  std::uint32_t dirty_end_ = 0;
};

}  // namespace platform

#endif  // TALVOREN_PLATFORM_DBF_TABLE_H_
