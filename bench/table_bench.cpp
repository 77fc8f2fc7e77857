// table_bench [RECORDS]
//
// Appends RECORDS (default 100,000) records of 20,705 bytes, one character
// field 20,704 wide like the field of "line", to a table in the current
// folder, then walks them once, reading the field of each. Then writes and
// reads the same bytes as one plain file. Prints both times and their ratio
// (the target is under 1.3) and erases its files. Run it in a folder with
// room for the table (about 2 GB at the default size), e.g. under /tmp.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/os_file.h"
#include "platform/runtime.h"

namespace {

constexpr std::size_t kWidth = 20'704;
constexpr std::size_t kRecordLength = kWidth + 1;
constexpr std::size_t kPlainBuffer = 256 * 1024;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The text of record `i`: the same for the table and the plain file, and
// different from record to record so that nothing can be skipped.
void fill_value(std::string& value, std::uint32_t i) {
  for (std::size_t at = 0; at < 8; ++at)
    value[at] = static_cast<char>('0' + (i >> (3 * at)) % 8);
}

struct Result {
  double write_seconds;
  double read_seconds;
  std::uint64_t checksum;
};

Result table_run(std::uint32_t records) {
  platform::Runtime run;
  std::string value(kWidth, 'x');
  Clock::time_point start = Clock::now();
  run.create_definition_table("bench_def");
  run.append_blank();
  run.assign_field("field_name", "line");
  run.assign_field("field_type", "c");
  run.assign_field("field_len", 480);
  run.assign_field("field_dec", 79);
  run.create_table_from("bench", "bench_def");
  for (std::uint32_t i = 0; i < records; ++i) {
    fill_value(value, i);
    run.append_blank();
    run.assign_field("line", value);
  }
  run.close_all_tables();
  double write_seconds = seconds_since(start);

  start = Clock::now();
  std::uint64_t checksum = 0;
  run.open_table("bench");
  for (; !run.at_end(); run.skip_record()) {
    std::string_view line = run.field("line");
    checksum += static_cast<unsigned char>(line[0]) + static_cast<unsigned char>(line[kWidth - 1]);
  }
  run.close_all_tables();
  return {write_seconds, seconds_since(start), checksum};
}

Result plain_run(std::uint32_t records) {
  std::string value(kWidth, 'x');
  std::vector<char> buffer;
  buffer.reserve(kPlainBuffer + kRecordLength);
  Clock::time_point start = Clock::now();
  {
    platform::OsFile out("bench_plain.bin", platform::OsFile::Mode::kCreate);
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < records; ++i) {
      fill_value(value, i);
      buffer.push_back(' ');
      buffer.insert(buffer.end(), value.begin(), value.end());
      if (buffer.size() >= kPlainBuffer) {
        out.write_at(offset, buffer.data(), buffer.size());
        offset += buffer.size();
        buffer.clear();
      }
    }
    out.write_at(offset, buffer.data(), buffer.size());
    out.close();
  }
  double write_seconds = seconds_since(start);

  start = Clock::now();
  std::uint64_t checksum = 0;
  {
    platform::OsFile in("bench_plain.bin", platform::OsFile::Mode::kRead);
    std::vector<char> chunk(kRecordLength * (kPlainBuffer / kRecordLength));
    std::uint64_t offset = 0;
    std::size_t got;
    while ((got = in.read_at(offset, chunk.data(), chunk.size())) > 0) {
      for (std::size_t at = 0; at + kRecordLength <= got; at += kRecordLength)
        checksum += static_cast<unsigned char>(chunk[at + 1]) +
                    static_cast<unsigned char>(chunk[at + kRecordLength - 1]);
      offset += got;
    }
  }
  return {write_seconds, seconds_since(start), checksum};
}

void erase_files() {
  for (const char* file : {"bench.dbf", "bench_def.dbf", "bench_plain.bin"})
    platform::os_erase_file(file);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t records = argc > 1 ? static_cast<std::uint32_t>(std::atol(argv[1])) : 100'000;
  try {
    Result table = table_run(records);
    platform::os_erase_file("bench.dbf");
    Result plain = plain_run(records);
    erase_files();
    if (table.checksum != plain.checksum) {
      std::fprintf(stderr, "table_bench: the table and the plain file read differently\n");
      return 1;
    }
    double table_total = table.write_seconds + table.read_seconds;
    double plain_total = plain.write_seconds + plain.read_seconds;
    std::printf("%u records of %zu bytes\n", records, kRecordLength);
    std::printf("%-12s %9s %9s %9s\n", "", "write s", "read s", "total s");
    std::printf("%-12s %9.3f %9.3f %9.3f\n", "table", table.write_seconds,
                table.read_seconds, table_total);
    std::printf("%-12s %9.3f %9.3f %9.3f\n", "plain file", plain.write_seconds,
                plain.read_seconds, plain_total);
    std::printf("ratio %.2f (target under 1.3)\n", table_total / plain_total);
    return 0;
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "table_bench: %s\n", error.what());
    try {
      erase_files();
    } catch (const platform::Error&) {
    }
    return 2;
  }
}
