/*
 * Tests the printed-line output of `platform::Runtime`. `open_printed_file` creates or truncates a
 * file, adding ".txt" only to a name without an extension. `set_printed_output` takes effect only
 * while a file is open and goes off when the file closes. `print_line` writes a line feed and then
 * the text, so a file starts with a newline and has none at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/error.h"
#include "platform/runtime.h"
#include "tests/test_util.h"

namespace {

using namespace std::string_literals;
using testing_util::read_file;
using testing_util::write_file;

class PrintedLinesTest : public testing_util::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // Console output is off in every test unless the test turns it on, so lines go only to the
    // file.
    run_.set_console_output(false);
  }
  platform::Runtime run_;
};

// Every line is in the file as soon as it is printed, LF first.
TEST_F(PrintedLinesTest, LinesCanBeReadWhileTheFileIsOpen) {
  run_.open_printed_file("temp");
  run_.set_printed_output(true);
  ASSERT_TRUE(run_.printed_output());
  run_.print_line("Oslo, Norway");
  // The text is in the file at once, while the file is still open.
  EXPECT_EQ(read_file("temp.txt"), "\nOslo, Norway");
  run_.print_line();
  // The literal suffix keeps the NUL; a NUL and a high byte both pass through unchanged.
  run_.print_line("a\0b\xE9"s);
  EXPECT_EQ(read_file("temp.txt"), "\nOslo, Norway\n\na\0b\xE9"s);

  run_.set_printed_output(false);
  run_.print_line("not printed");
  run_.set_printed_output(true);
  run_.print_line("last");
  run_.close_printed_file();
  EXPECT_FALSE(run_.printed_output());
  run_.print_line("after the close");
  // A second close throws nothing and changes nothing in the file.
  run_.close_printed_file();
  EXPECT_EQ(read_file("temp.txt"),
            "\nOslo, Norway\n\na\0b\xE9\nlast"s);
}

TEST_F(PrintedLinesTest, OpeningClosesTheOpenFileAndTruncates) {
  write_file("data.txt", "from an earlier run");
  run_.open_printed_file("data");
  EXPECT_EQ(read_file("data.txt"), "");
  run_.set_printed_output(true);
  run_.print_line("one");
  run_.open_printed_file("data.lst");
  // The switch went off with the file it served.
  EXPECT_FALSE(run_.printed_output());
  run_.set_printed_output(true);
  run_.print_line("two");
  // Reopening "data" truncates the file, so "one" is gone from it.
  run_.open_printed_file("data");
  run_.set_printed_output(true);
  run_.print_line("three");
  run_.close_printed_file();
  EXPECT_EQ(read_file("data.txt"), "\nthree");
  EXPECT_EQ(read_file("data.lst"), "\ntwo");
}

TEST_F(PrintedLinesTest, TxtIsAddedOnlyToANameWithoutExtension) {
  struct Case { const char* name; const char* file; };
  const Case cases[] = {
      {"cities", "cities.txt"}, {"cities.txt", "cities.txt"},
      {"cities.lst", "cities.lst"}, {"a.b.c", "a.b.c"},
  };
  for (const Case& c : cases) {
    run_.open_printed_file(c.name);
    run_.close_printed_file();
    EXPECT_TRUE(std::filesystem::exists(c.file)) << c.name;
    std::filesystem::remove(c.file);
  }
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST_F(PrintedLinesTest, OutputStaysOffWhileNoFileIsOpen) {
  run_.set_printed_output(true);
  EXPECT_FALSE(run_.printed_output());
  run_.open_printed_file("temp");
  EXPECT_FALSE(run_.printed_output());
  // A directory named "sub.txt" makes the create fail. The attempt still closes "temp.txt", so
  // output cannot be turned on again and "lost" never reaches the file.
  std::filesystem::create_directory("sub.txt");
  try {
    run_.open_printed_file("sub");
    FAIL() << "no error";
  } catch (const platform::Error& error) {
    EXPECT_STREQ(error.what(), "cannot create sub.txt: Is a directory");
  }
  run_.set_printed_output(true);
  EXPECT_FALSE(run_.printed_output());
  run_.print_line("lost");
  EXPECT_EQ(read_file("temp.txt"), "");
}

TEST_F(PrintedLinesTest, ConsoleOutputSendsTheLinesToStandardOutput) {
  run_.open_printed_file("temp");
  run_.set_printed_output(true);
  run_.set_console_output(true);
  // Standard output is captured to compare what reached the console.
  testing::internal::CaptureStdout();
  run_.print_line("both");
  run_.set_console_output(false);
  run_.print_line("file only");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nboth");
  run_.close_printed_file();
  EXPECT_EQ(read_file("temp.txt"), "\nboth\nfile only");
}

}  // namespace
