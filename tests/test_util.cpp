/*
 * Helpers shared by the tests: a fresh working folder per test, whole-file reads and writes, a
 * snapshot of a folder's files, running a command line in a folder with its streams captured
 * through files, and builders that assemble expected DBF files from a hex header, a record count
 * and blank-padded records.
 */
#include "tests/test_util.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace testing_util {

namespace fs = std::filesystem;

void InTempDir::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "talvoren-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  dir_ = pattern;
  previous_ = fs::current_path();
  fs::current_path(dir_);
}

// Returns to the earlier folder before removing this one, so the process is never left in a
// deleted folder; owner rights go back on the folder itself so that its entries can be removed,
// and errors are ignored so that tear-down never throws.
void InTempDir::TearDown() {
  fs::current_path(previous_);
  std::error_code ignored;
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(dir_, ignored);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates any old contents; a failure to open and a failure to write both show in the stream
// state checked after the write.
void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::map<std::string, std::string> files_in(const fs::path& dir) {
  std::map<std::string, std::string> files;
  // Only the top level is listed; folders, pipes and links to folders are skipped.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = read_file(entry.path());
    if (entry.path().extension() == ".dbf") bytes = without_date(std::move(bytes));
    files[entry.path().filename().string()] = std::move(bytes);
  }
  return files;
}

// Digits pair up in order, whatever lies between them: "0d0A" gives the bytes 13 and 10, "a b"
// gives the single byte 0xAB, and a last unpaired digit is dropped.
std::string hex(std::string_view digits) {
  std::string bytes;
  int high = -1;
  for (char c : digits) {
    int value;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + value));
      high = -1;
    }
  }
  return bytes;
}

std::string without_date(std::string dbf) {
  // A file shorter than four bytes is zeroed only as far as it goes; an empty one comes back
  // unchanged.
  for (std::size_t i = 1; i <= 3 && i < dbf.size(); ++i) dbf[i] = 0;
  return dbf;
}

RunResult run_program(const fs::path& dir, const std::string& program,
                      std::string_view input) {
  // Kept outside the folder under test, so that they are no output of the run.
  std::string base = (fs::temp_directory_path() / "talvoren-io-XXXXXX").string();
  if (mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp");
  fs::path in = fs::path(base) / "in", out = fs::path(base) / "out",
           err = fs::path(base) / "err";
  write_file(in, input);
  std::string command = "cd '" + dir.string() + "' && " + program + " <'" +
                        in.string() + "' >'" + out.string() + "' 2>'" +
                        err.string() + "'";
  // The exit status is taken from std::system's raw wait status, and both output files are read
  // back before the folder holding them is removed.
  int raw = std::system(command.c_str());
  RunResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out),
                   read_file(err)};
  std::error_code ignored;
  fs::remove_all(base, ignored);
  return result;
}

RunResult run_talvoren(const fs::path& dir, std::string_view input) {
  return run_program(dir, "'" TALVOREN_EXE "'", input);
}

// padded("ab", 4) gives "ab  "; padded("abcdef", 3) gives "abc".
std::string padded(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

std::string with_count(std::string header, std::uint32_t count) {
  // The count goes little-endian into bytes 4 to 7, so 3 becomes 03 00 00 00; the header must hold
  // at least eight bytes.
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>(count >> (8 * i));
  return header;
}

std::string line_dbf(const std::vector<std::string>& lines) {
  std::string file = with_count(
      hex("03 000000 00000000 4100 E150 0000000000000000000000000000000000000000"
          "4C494E45000000000000 00 43 00000000 E0 50 0000000000000000000000000000"
          "0D"),
      static_cast<std::uint32_t>(lines.size()));
  // Each record is one leading blank byte, then the line blank-padded or cut to 20,704 bytes.
  for (const std::string& line : lines) file += ' ' + padded(line, 20'704);
  return file;
}

std::string cs_dbf(const std::vector<CsRecord>& records) {
  std::string file = with_count(
      hex("03 000000 00000000 C100 AB01 0000000000000000000000000000000000000000"
          "4E52000000000000000000 43 00000000 08 00 0000000000000000000000000000"
          "4353 4E 52 00000000000000 4E 00000000 04 00 0000000000000000000000000000"
          "4353000000000000000000 43 00000000 FE 00 0000000000000000000000000000"
          "434F554E545259 00000000 43 00000000 50 00 0000000000000000000000000000"
          "434F554E54525932 000000 43 00000000 50 00 0000000000000000000000000000"
          "0D"),
      static_cast<std::uint32_t>(records.size()));
  for (const CsRecord& r : records) {
    // Each record is 1 + 8 + 4 + 254 + 80 + 80 = 427 bytes; padded only pads on the right, so csnr
    // must arrive already right-aligned, as "   1".
    file += ' ' + padded(r.nr, 8) + padded(r.csnr, 4) + padded(r.cs, 254) +
            padded(r.country, 80) + padded(r.country2, 80);
  }
  return file;
}

}  // namespace testing_util
