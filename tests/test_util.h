#ifndef TALVOREN_TESTS_TEST_UTIL_H_
#define TALVOREN_TESTS_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testing_util {

// Runs each test in a fresh empty folder, made current for its duration.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
// Every regular file in `dir` by name, a symbolic link read as the file
// it leads to; DBF files without their date.
std::map<std::string, std::string> files_in(const std::filesystem::path& dir);
// Bytes from a hex string; blanks between digits are ignored.
std::string hex(std::string_view digits);
// A DBF file with its three date bytes (1-3) zeroed, to compare as bytes.
std::string without_date(std::string dbf);
// `text` blank-padded (or cut) to `width` bytes.
std::string padded(std::string_view text, std::size_t width);
// A DBF header with its record count set to `count`.
std::string with_count(std::string header, std::uint32_t count);

// The whole file of "line" with one record per stored value, date bytes
// zeroed: one field 20,704 wide.
std::string line_dbf(const std::vector<std::string>& lines);

// One record of "cs", each field as stored before padding (`csnr`
// right-aligned in its 4 bytes).
struct CsRecord {
  std::string nr, csnr, cs, country;
  std::string country2 = "";  // blank until the places are made
};
// The whole file of "cs" holding `records`, date bytes zeroed.
std::string cs_dbf(const std::vector<CsRecord>& records);

struct RunResult {
  int status;           // exit status, or -1 when killed by a signal
  std::string output;   // standard output
  std::string errors;   // standard error
};
// Runs the shell command line `program` in `dir` with standard input from
// `input`.
RunResult run_program(const std::filesystem::path& dir, const std::string& program,
                      std::string_view input);
// Runs the talvoren program in `dir` with standard input from `input`.
RunResult run_talvoren(const std::filesystem::path& dir,
                       std::string_view input = {});

}  // namespace testing_util

#endif  // TALVOREN_TESTS_TEST_UTIL_H_
