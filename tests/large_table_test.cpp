// A line table past 4 GiB, as an export of some 207,000 lines makes it, worked
// on by the table layer of this build and of the Windows build (under Wine,
// when TALVOREN_WINDOWS_EXE and Wine are at hand). The table is a sparse file:
// only its header and its last records are ever written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/test_util.h"
#include "tests/wine_util.h"

namespace {

namespace fs = std::filesystem;
using testing_util::line_dbf;
using testing_util::padded;
using testing_util::with_count;

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
constexpr std::uint64_t kHeaderLength = 65;    // one field
constexpr std::uint64_t kRecordLength = 20'705;

constexpr std::uint64_t offset_of(std::uint64_t number) {
  return kHeaderLength + (number - 1) * kRecordLength;
}

// The table's last record is the first one wholly past 4 GiB: an offset cut
// to 32 bits falls into the hole near the start of the file, all zeros.
constexpr std::uint32_t kLast = 207'438;
static_assert(offset_of(kLast - 1) < kFourGiB && offset_of(kLast) > kFourGiB);

const std::string kPlanted = "planted past 4 GiB";
const std::string kAssigned = "assigned past 4 GiB";
const std::string kAppended = "appended past 4 GiB";

std::string record(const std::string& line) { return ' ' + padded(line, kRecordLength - 1); }

std::uint64_t allocated_bytes(const char* file) {
  struct stat status;
  if (::stat(file, &status) != 0) throw std::runtime_error("cannot stat");
  return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

std::string read_at(std::uint64_t offset, std::size_t n) {
  std::ifstream in("line.dbf", std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::string without_trailing_blanks(std::string bytes) {
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return bytes;
}

// Makes "line.dbf" claiming kLast records, with only its header and its last
// record written. Returns why not when the folder's filesystem cannot keep
// it sparse.
std::optional<std::string> make_sparse_table() {
  testing_util::write_file("line.dbf", with_count(line_dbf({}), kLast));
  // A small hole first: a filesystem that fills holes writes megabytes here,
  // not gigabytes below.
  constexpr std::uint64_t kProbe = 16 << 20;
  std::error_code error;
  fs::resize_file("line.dbf", kProbe, error);
  if (error || allocated_bytes("line.dbf") >= kProbe / 2)
    return "the temp folder's filesystem keeps no sparse files";
  fs::resize_file("line.dbf", offset_of(kLast + 1), error);
  if (error)
    return "the temp folder's filesystem holds no file past 4 GiB: " + error.message();
  std::fstream file("line.dbf", std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset_of(kLast)));
  file.write(record(kPlanted).data(), static_cast<std::streamsize>(kRecordLength));
  if (!file.flush()) throw std::runtime_error("cannot write line.dbf");
  return std::nullopt;
}

class LargeTable : public testing_util::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    if (std::optional<std::string> why = make_sparse_table()) GTEST_SKIP() << *why;
  }

  // Runs the large table tool (the shell command `tool`) on the table and
  // checks what it read and what it left in the file.
  void check_tool(const std::string& tool) {
    testing_util::RunResult result = testing_util::run_program(
        dir_, tool + " line.dbf '" + kAssigned + "' '" + kAppended + "'", "");
    ASSERT_EQ(result.status, 0) << result.errors;
    std::erase(result.output, '\r');  // the Windows console's line ends
    const std::string last = std::to_string(kLast), appended = std::to_string(kLast + 1);
    EXPECT_EQ(result.output, last + " records\n" +
                                 last + ": " + kPlanted + "\n" +
                                 appended + " records\n" +
                                 last + ": " + kAssigned + "\n" +
                                 appended + ": " + kAppended + "\n");

    // Read here, at the offsets where the records belong.
    EXPECT_EQ(fs::file_size("line.dbf"), offset_of(kLast + 2));
    EXPECT_EQ(testing_util::without_date(read_at(0, kHeaderLength)),
              with_count(line_dbf({}), kLast + 1));
    EXPECT_EQ(without_trailing_blanks(read_at(offset_of(kLast), kRecordLength)),
              ' ' + kAssigned);
    EXPECT_EQ(without_trailing_blanks(read_at(offset_of(kLast + 1), kRecordLength)),
              ' ' + kAppended);
    EXPECT_LT(allocated_bytes("line.dbf"), std::uint64_t{1} << 20)
        << "line.dbf was written out, not kept sparse";
  }
};

TEST_F(LargeTable, ReadsChangesAndAppendsPastFourGiB) {
  check_tool("'" TALVOREN_LARGE_TABLE_TOOL "'");
}

TEST_F(LargeTable, WindowsBuildReadsChangesAndAppendsPastFourGiB) {
  std::optional<fs::path> exe = testing_util::windows_exe();
  if (!exe) GTEST_SKIP() << "TALVOREN_WINDOWS_EXE names no talvoren.exe";
  if (!testing_util::wine())
    GTEST_SKIP() << "no Wine: TALVOREN_WINE unset, none on PATH or in /usr/lib/wine";
  fs::path tool = exe->parent_path() / "large_table_tool.exe";
  ASSERT_TRUE(fs::is_regular_file(tool))
      << "no " << tool << " beside TALVOREN_WINDOWS_EXE (the windows build preset makes it)";
  check_tool(testing_util::under_wine(tool));
}

}  // namespace
