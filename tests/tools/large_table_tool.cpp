// Works on the last record of a table through the table layer, for the tests
// of tables past 4 GiB; built for this system and for Windows, where the tests
// run it under Wine.
//
//   large_table_tool TABLE TEXT APPENDED
//
// Opens TABLE in the current folder, prints its record count and its last
// record, stores TEXT in that record's first field, appends a record whose
// first field holds APPENDED, and closes it; then opens it again and prints
// the count and both records. A record prints as its number and its field
// bytes without the trailing blanks. Exit status 2 on an error.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dbf_table.h"
#include "platform/error.h"

namespace {

void print_record(platform::DbfTable& table, std::uint32_t number) {
  std::string_view fields(table.record(number) + 1, table.record_length() - 1);
  std::size_t end = fields.find_last_not_of(' ');
  fields = fields.substr(0, end == std::string_view::npos ? 0 : end + 1);
  std::printf("%u: %.*s\n", static_cast<unsigned>(number),
              static_cast<int>(fields.size()), fields.data());
}

void print_count(const platform::DbfTable& table) {
  std::printf("%u records\n", static_cast<unsigned>(table.record_count()));
}

// Blank-pads (or cuts) `text` into the first field of a record's field bytes.
void store(const platform::DbfTable& table, char* field_bytes,
           std::string_view text) {
  const auto& field = table.fields().front();
  char* at = field_bytes + field.offset;
  std::size_t width = static_cast<std::size_t>(field.width);
  std::memset(at, ' ', width);
  std::memcpy(at, text.data(), std::min(width, text.size()));
}

void run(const std::string& file, std::string_view text,
         std::string_view appended) {
  std::uint32_t last = 0;
  {
    platform::DbfTable table = platform::DbfTable::open(file);
    last = table.record_count();
    if (last == 0) throw platform::Error("cannot read", file, "no records");
    print_count(table);
    print_record(table, last);
    store(table, table.mutable_record(last) + 1, text);
    std::string record(table.record_length() - 1, ' ');
    store(table, record.data(), appended);
    table.append(' ', record.data());  // not marked deleted
    table.close();
  }
  platform::DbfTable table = platform::DbfTable::open(file);
  print_count(table);
  print_record(table, last);
  print_record(table, last + 1);
  table.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: large_table_tool TABLE TEXT APPENDED\n");
    return 2;
  }
  try {
    run(argv[1], argv[2], argv[3]);
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "large_table_tool: %s\n", error.what());
    return 2;
  }
  return std::fflush(stdout) == 0 ? 0 : 2;
}
