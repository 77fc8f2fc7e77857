// Every table of a whole run, opened by a reader written by others: the
// dbfread library of Python, as Debian packages it. It must find the fields,
// their widths (the 20,704-wide field of "line" too), the record counts and
// the values that the run wrote.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/test_util.h"

namespace {

namespace fs = std::filesystem;

// The run gets dir_ from the fixture, and the dump below names the tables without a path, so they
// must be left in the current directory.
class DbfReaders : public testing_util::InTempDir {};

// Told apart from other exit statuses so that a machine without the library skips the test instead
// of failing it.
constexpr int kNoDbfread = 3;  // the dump's exit status without the library

TEST_F(DbfReaders, DbfreadReadsEveryTableOfARun) {
  // The interpreter is looked for at this fixed path only; without it the test is skipped.
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  // The run's only input; the expected dump below follows from its content.
  fs::copy_file(fs::path(TALVOREN_TEST_DATA) / "run" / "scopus.csv", "scopus.csv");
  // A failed run is reported here, before any table is opened by the reader.
  ASSERT_EQ(testing_util::run_talvoren(dir_).status, 0);

  // The dump script sits one level above the test-data directory and gets the seven tables in the
  // order the expected text lists them.
  const std::string command =
      "/usr/bin/python3 " +
      (fs::path(TALVOREN_TEST_DATA).parent_path() / "dbfread_dump.py").string() +
      " temp.dbf line.dbf cs.dbf cs1.dbf cs2.dbf words.dbf words2.dbf";
  // popen starts the command through the shell and gives its standard output only, so nothing the
  // script writes to standard error reaches seen.
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string seen;
  char buffer[4096];
  // Reads until fread returns 0, at end of output or on error; the whole output is drained before
  // pclose waits for the child.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    seen.append(buffer, got);
  // pclose gives the raw wait status; a child ended by a signal fails WIFEXITED and its exit
  // status is never read.
  const int raw = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(raw));
  if (WEXITSTATUS(raw) == kNoDbfread)
    GTEST_SKIP() << "dbfread is not installed (Debian: python3-dbfread)";
  ASSERT_EQ(WEXITSTATUS(raw), 0);

  // Each table shows its record count, its fields as name, type, width and decimals, then one line
  // per record. LINE must come back as a single field 20,704 wide. Record 3 of cs.dbf has no place
  // 2 because its affiliation has nothing between two semicolons.
  EXPECT_EQ(seen, R"(temp.dbf: 3 records
  field FIELD_NAME C 10 0
  field FIELD_TYPE C 1 0
  field FIELD_LEN N 3 0
  field FIELD_DEC N 4 0
  'word' | 'c' | 80 | None
  'varname' | 'c' | 10 | None
  'wordcount' | 'n' | 6 | None
line.dbf: 4 records
  field LINE C 20704 0
  ',"Affiliations"'
  ',"Dept A, Univ of Oslo, Oslo, Norway; Lab B, Tromso, Norway"'
  ',"Inst C, MIT, Cambridge, MA, United States; Dept D, OSLO, Norway; Inst E, Mainz, Germany"'
  ',"Dept F, oslo, Norway;; Lab G, Bonn, Germany"'
cs.dbf: 7 records
  field NR C 8 0
  field CSNR N 4 0
  field CS C 254 0
  field COUNTRY C 80 0
  field COUNTRY2 C 80 0
  '1' | 1 | 'Dept A, Univ of Oslo, Oslo, Norway' | 'Oslo, Norway' | 'Oslo, Norway'
  '1' | 2 | 'Lab B, Tromso, Norway' | 'Tromso, Norway' | 'Tromso, Norway'
  '2' | 1 | 'Inst C, MIT, Cambridge, MA, United States' | 'Cambridge, MA, United States' | 'Cambridge, MA, United States'
  '2' | 2 | 'Dept D, OSLO, Norway' | 'OSLO, Norway' | 'OSLO, Norway'
  '2' | 3 | 'Inst E, Mainz, Germany' | 'Mayence, Germany' | 'Mayence, Germany'
  '3' | 1 | 'Dept F, oslo, Norway' | 'oslo, Norway' | 'oslo, Norway'
  '3' | 3 | 'Lab G, Bonn, Germany' | 'Bonn, Germany' | 'Bonn, Germany'
cs1.dbf: 7 records
  field NR C 8 0
  field CSNR N 4 0
  field CS C 254 0
  field COUNTRY C 80 0
  field COUNTRY2 C 80 0
  '1' | 1 | 'Dept A, Univ of Oslo, Oslo, Norway' | 'OSLO, NORWAY' | 'OSLO, NORWAY'
  '1' | 2 | 'Lab B, Tromso, Norway' | 'TROMSO, NORWAY' | 'TROMSO, NORWAY'
  '2' | 1 | 'Inst C, MIT, Cambridge, MA, United States' | 'CAMBRIDGE, MA, UNITED STATES' | 'CAMBRIDGE, MA, UNITED STATES'
  '2' | 2 | 'Dept D, OSLO, Norway' | 'OSLO, NORWAY' | 'OSLO, NORWAY'
  '2' | 3 | 'Inst E, Mainz, Germany' | 'MAYENCE, GERMANY' | 'MAYENCE, GERMANY'
  '3' | 1 | 'Dept F, oslo, Norway' | 'OSLO, NORWAY' | 'OSLO, NORWAY'
  '3' | 3 | 'Lab G, Bonn, Germany' | 'BONN, GERMANY' | 'BONN, GERMANY'
cs2.dbf: 7 records
  field NR C 8 0
  field CSNR N 4 0
  field CS C 254 0
  field COUNTRY C 80 0
  field COUNTRY2 C 80 0
  '1' | 1 | 'Dept A, Univ of Oslo, Oslo, Norway' | 'Oslo, Norway' | 'Oslo, Norway'
  '1' | 2 | 'Lab B, Tromso, Norway' | 'Tromso, Norway' | 'Tromso, Norway'
  '2' | 1 | 'Inst C, MIT, Cambridge, MA, United States' | 'Cambridge, MA, United States' | 'Cambridge, MA, United States'
  '2' | 2 | 'Dept D, OSLO, Norway' | 'OSLO, Norway' | 'OSLO, Norway'
  '2' | 3 | 'Inst E, Mainz, Germany' | 'Mayence, Germany' | 'Mayence, Germany'
  '3' | 1 | 'Dept F, oslo, Norway' | 'oslo, Norway' | 'oslo, Norway'
  '3' | 3 | 'Lab G, Bonn, Germany' | 'Bonn, Germany' | 'Bonn, Germany'
words.dbf: 5 records
  field WORD C 80 0
  field VARNAME C 10 0
  field WORDCOUNT N 6 0
  'BONN, GERMANY' | 'v1' | 0
  'CAMBRIDGE, MA, UNITED STATES' | 'v2' | 0
  'MAYENCE, GERMANY' | 'v3' | 0
  'OSLO, NORWAY' | 'v4' | 0
  'TROMSO, NORWAY' | 'v5' | 0
words2.dbf: 5 records
  field WORD C 80 0
  field VARNAME C 10 0
  field WORDCOUNT N 6 0
  'Bonn, Germany' | 'v1' | 0
  'Cambridge, MA, United States' | 'v2' | 0
  'Mayence, Germany' | 'v3' | 0
  'OSLO, Norway' | 'v4' | 0
  'Tromso, Norway' | 'v5' | 0
)");
}

}  // namespace
