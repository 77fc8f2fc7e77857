#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/test_util.h"

namespace {

namespace fs = std::filesystem;

using testing_util::hex;
using testing_util::read_file;
using testing_util::without_date;
using testing_util::write_file;

class RunTest : public testing_util::InTempDir {};

// Three documents: a letter spelled out, a United States place, a place
// rewritten, an empty affiliation, and one place in three spellings.
TEST_F(RunTest, ConvertsTheExportIntoEveryOutputFile) {
  const fs::path fixture = fs::path(TALVOREN_TEST_DATA) / "run";
  fs::copy_file(fixture / "scopus.csv", "scopus.csv");
  write_file("data2.txt", "from an earlier run");
  write_file("inst.txt", "from an earlier run");

  testing_util::RunResult result = testing_util::run_talvoren(dir_);

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "");
  EXPECT_FALSE(fs::exists("data2.txt"));
  EXPECT_FALSE(fs::exists("inst.txt"));
  for (const char* file : {"scopus.txt", "data.txt", "words.txt", "temp.txt",
                           "cities.txt"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(read_file(file), read_file(fixture / file));
  }
  for (const char* file : {"temp.dbf", "cs.dbf", "cs1.dbf", "cs2.dbf",
                           "words.dbf", "words2.dbf"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(without_date(read_file(file)), read_file(fixture / file));
  }
  // Every text line of "scopus.txt" from its first comma on: too large a
  // file to keep as a fixture.
  EXPECT_EQ(without_date(read_file("line.dbf")),
            testing_util::line_dbf(
                {",\"Affiliations\"",
                 ",\"Dept A, Univ of Oslo, Oslo, Norway; Lab B, Tromso, Norway\"",
                 ",\"Inst C, MIT, Cambridge, MA, United States; Dept D, OSLO, Norway; "
                 "Inst E, Mainz, Germany\"",
                 ",\"Dept F, oslo, Norway;; Lab G, Bonn, Germany\""}));
  for (const char* index : {"ucountry.idx", "words.idx", "country2.idx"}) {
    EXPECT_TRUE(fs::exists(index)) << index;
  }
}

// Every output is written anew, with this run's time, even one that was
// empty already and stays empty: "data.txt" of an export without documents.
TEST_F(RunTest, AnOutputThatStaysEmptyGetsThisRunsTime) {
  write_file("scopus.csv", "Authors,Affiliations,Title\n");
  write_file("data.txt", "");
  const fs::file_time_type old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time("data.txt", old_time);

  testing_util::RunResult result = testing_util::run_talvoren(dir_);

  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(read_file("data.txt"), "");
  EXPECT_GT(fs::last_write_time("data.txt"), old_time + std::chrono::hours(23));
}

}  // namespace
