#include "platform/byte_stream.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/runtime.h"
#include "tests/table_util.h"
#include "tests/test_util.h"

namespace {

using namespace platform;
using testing_util::read_file;
using testing_util::write_file;

class ByteStreamTest : public testing_util::InTempDir {};

// The message main prints, checked whole.
template <typename Operation>
std::string error_of(Operation operation) {
  try {
    operation();
  } catch (const Error& error) {
    return error.what();
  }
  return "no error";
}

TEST_F(ByteStreamTest, ReadFillsTheStartOfTheBufferAndKeepsTheRest) {
  write_file("in.csv", "abcdefg");
  ByteStream in = open_for_reading("in.csv");
  std::string buffer = "0123456789";
  EXPECT_EQ(read_bytes(in, buffer, 4), 4);
  EXPECT_EQ(buffer, "abcd456789");
  EXPECT_EQ(read_bytes(in, buffer, 4), 3);
  EXPECT_EQ(buffer, "efgd456789");
  EXPECT_EQ(read_bytes(in, buffer, 4), 0);
  EXPECT_EQ(buffer, "efgd456789");
  close_file(in);
}

TEST_F(ByteStreamTest, WritesTheTextOrItsFirstNBytes) {
  write_file("out.txt", "old contents that must go");
  ByteStream out = create_file("out.txt");
  const std::string text("he\0lo", 5);
  struct Case { int n; std::string written; };
  const Case cases[] = {
      {-1, ""}, {0, ""}, {1, "h"}, {3, std::string("he\0", 3)},
      {5, text}, {99, text},
  };
  std::string expected;
  for (const Case& c : cases) {
    write_bytes(out, text, c.n);
    expected += c.written;
  }
  write_bytes(out, text);
  expected += text;
  close_file(out);
  EXPECT_EQ(read_file("out.txt"), expected);
}

TEST_F(ByteStreamTest, EraseAndExistence) {
  write_file("a.txt", "x");
  std::filesystem::create_directory("folder");
  EXPECT_TRUE(file_exists("a.txt"));
  EXPECT_TRUE(file_exists("folder"));
  EXPECT_FALSE(file_exists("missing.txt"));
  erase_file("a.txt");
  EXPECT_FALSE(file_exists("a.txt"));
  erase_file("a.txt");  // missing: silent
  erase_file("folder");  // cannot be erased: silent, and left as it is
  EXPECT_TRUE(file_exists("folder"));
}

TEST_F(ByteStreamTest, FailuresNameTheOperationTheFileAndTheReason) {
  std::filesystem::create_directory("folder");
  write_file("in.csv", "abc");
  EXPECT_EQ(error_of([] { open_for_reading("missing.csv"); }),
            "cannot open missing.csv: No such file or directory");
  EXPECT_EQ(error_of([] { open_for_reading("folder"); }),
            "cannot open folder: Is a directory");
  EXPECT_EQ(error_of([] { create_file("folder"); }),
            "cannot create folder: Is a directory");
  EXPECT_EQ(error_of([] {
              ByteStream in = open_for_reading("in.csv");
              std::string buffer(2, ' ');
              read_bytes(in, buffer, 3);
            }),
            "cannot read in.csv: buffer of 2 bytes is shorter than 3");
  EXPECT_EQ(error_of([] {
              ByteStream in = open_for_reading("in.csv");
              close_file(in);
              std::string buffer(3, ' ');
              read_bytes(in, buffer, 3);
            }),
            "cannot read in.csv: Bad file descriptor");
  EXPECT_EQ(error_of([] {
              ByteStream none;
              write_bytes(none, "x");
            }),
            "cannot write (no file): Bad file descriptor");
}

TEST_F(ByteStreamTest, AFullDeviceFailsTheWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ByteStream out = create_file("/dev/full");
  EXPECT_EQ(error_of([&] { write_bytes(out, "x"); }),
            "cannot write /dev/full: No space left on device");
}

// While a file is kept unchanged, no opening for writing reaches it, by its
// own name or through a link; reading it is as before.
TEST_F(ByteStreamTest, AFileKeptUnchangedIsWrittenUnderNoName) {
  write_file("in.csv", "abc");
  std::filesystem::create_hard_link("in.csv", "hard.txt");
  std::filesystem::create_symlink("in.csv", "soft.txt");
  {
    KeepUnchanged keep("in.csv");
    for (const char* name : {"in.csv", "hard.txt", "soft.txt"}) {
      EXPECT_EQ(error_of([&] { create_file(name); }),
                std::string("cannot create ") + name + ": it is the same file as in.csv");
    }
    EXPECT_EQ(error_of([] { OsFile("hard.txt", OsFile::Mode::kReadWrite); }),
              "cannot open hard.txt: it is the same file as in.csv");
    EXPECT_EQ(error_of([] { OsFile("soft.txt", OsFile::Mode::kAppendCreate); }),
              "cannot create soft.txt: it is the same file as in.csv");
    ByteStream in = open_for_reading("soft.txt");
    std::string buffer(3, ' ');
    EXPECT_EQ(read_bytes(in, buffer, 3), 3);
    EXPECT_EQ(read_file("in.csv"), "abc");
  }
  ByteStream out = create_file("hard.txt");  // kept no longer
  close_file(out);
  EXPECT_EQ(read_file("in.csv"), "");
}

// A file kept unchanged is held open: when a new file takes its name, as an
// editor saves, no file made afterwards can take its identity, and what is
// read through the keep is still the file that was kept.
TEST_F(ByteStreamTest, AKeptFileStaysItselfWhenANewFileTakesItsName) {
  write_file("in.csv", "old");
  KeepUnchanged keep("in.csv");
  write_file("new.csv", "new");
  std::filesystem::rename("new.csv", "in.csv");
  for (int i = 0; i < 10; ++i) {
    const std::string name = "out" + std::to_string(i) + ".txt";
    EXPECT_EQ(error_of([&] {
                ByteStream out = create_file(name);
                close_file(out);
              }),
              "no error");
  }
  ByteStream in = open_for_reading(keep);
  std::string buffer(4, ' ');
  EXPECT_EQ(read_bytes(in, buffer, 4), 3);
  EXPECT_EQ(buffer.substr(0, 3), "old");
}

// Erasing never removes a name that a kept file was reached by, which would
// leave its name leading nowhere, nor the file's last name, which would lose
// it; any other link to it is only a name and goes.
TEST_F(ByteStreamTest, NoNameAKeptFileNeedsIsErased) {
  namespace fs = std::filesystem;
  write_file("data.txt", "abc");
  fs::create_hard_link("data.txt", "hard.txt");
  fs::create_symlink("data.txt", "link.txt");
  fs::create_symlink("link.txt", "in.csv");
  fs::create_symlink("in.csv", "soft.txt");
  {
    KeepUnchanged keep("in.csv");
    // The way from "in.csv", though the file has a second name.
    for (const char* name : {"in.csv", "link.txt", "data.txt"}) erase_file(name);
    EXPECT_EQ(read_file("in.csv"), "abc");
    for (const char* name : {"soft.txt", "hard.txt"}) {
      erase_file(name);
      EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << name;
    }
    fs::rename("data.txt", "moved.txt");
    erase_file("moved.txt");  // no longer on the way, but its last name
    EXPECT_EQ(read_file("moved.txt"), "abc");
  }
  erase_file("moved.txt");  // kept no longer
  EXPECT_FALSE(fs::exists("moved.txt"));
}

// While outputs are kept apart, a file written under one name is written
// under no other; reading it is as before, and the same name may be opened
// again. An erased name, or the end of the keeping, frees its file.
TEST_F(ByteStreamTest, OutputsKeptApartAreWrittenUnderOneNameEach) {
  namespace fs = std::filesystem;
  write_file("a.txt", "abc");
  fs::create_hard_link("a.txt", "hard.txt");
  fs::create_symlink("a.txt", "soft.txt");
  fs::create_hard_link("a.txt", "later.txt");
  {
    KeepOutputsApart apart;
    OsFile("a.txt", OsFile::Mode::kReadWrite).write_at(0, "x", 1);
    EXPECT_EQ(error_of([] { create_file("hard.txt"); }),
              "cannot create hard.txt: it is the same file as a.txt");
    EXPECT_EQ(error_of([] { OsFile("soft.txt", OsFile::Mode::kReadWrite); }),
              "cannot open soft.txt: it is the same file as a.txt");
    EXPECT_EQ(read_file("a.txt"), "xbc");
    EXPECT_EQ(error_of([] { OsFile("hard.txt", OsFile::Mode::kRead); }), "no error");
    EXPECT_EQ(error_of([] { OsFile("a.txt", OsFile::Mode::kAppendCreate); }), "no error");
    erase_file("a.txt");
    EXPECT_EQ(error_of([] { create_file("hard.txt"); }), "no error");
  }
  EXPECT_EQ(error_of([] { create_file("later.txt"); }), "no error");
}

// Which names are one file is looked up afresh each time: a name that a
// name written leads to is not erased, nor written under its own name,
// while that link stands; once it is gone, the name is free.
TEST_F(ByteStreamTest, OutputsKeptApartAreJudgedByTheNamesAsTheyStand) {
  namespace fs = std::filesystem;
  write_file("target.txt", "abc");
  fs::create_symlink("target.txt", "out.dbf");
  KeepOutputsApart apart;
  OsFile("out.dbf", OsFile::Mode::kReadWrite).write_at(0, "x", 1);
  erase_file("target.txt");
  EXPECT_EQ(read_file("out.dbf"), "xbc");
  EXPECT_EQ(error_of([] { create_file("target.txt"); }),
            "cannot create target.txt: it is the same file as out.dbf");
  fs::remove("out.dbf");
  erase_file("target.txt");
  EXPECT_FALSE(fs::exists("target.txt"));
  EXPECT_EQ(error_of([] { create_file("target.txt"); }), "no error");
}

// A file written and then read back must be a regular file: a device gives
// back nothing and a pipe never ends. Each way the run makes such a file
// stops at the opening, before a byte of it is written, whatever the name
// leads to, so even where the name cannot be erased first. A file that is
// never read back may be a device.
TEST_F(ByteStreamTest, EveryFileReadBackIsARegularFile) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(platform::Runtime&, ReadBack)> make;
  };
  const Case cases[] = {
      {"copy.txt", [](platform::Runtime&, ReadBack read_back) {
         create_file("copy.txt", read_back);
       }},
      {"words.txt", [](platform::Runtime& run, ReadBack read_back) {
         testing_util::make_table(run, "places", {{"country", "c", 8, 0}});
         run.export_fixed_text("words.txt", {"country"}, read_back);
       }},
      {"temp.txt", [](platform::Runtime& run, ReadBack read_back) {
         run.open_printed_file("temp.txt", read_back);
       }},
  };
  for (const Case& c : cases) {
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pipe ? " a pipe" : " a link to /dev/null"));
      if (pipe) {
        ASSERT_EQ(::mkfifo(c.name, 0644), 0);
      } else {
        fs::create_symlink("/dev/null", c.name);
      }
      platform::Runtime run;
      EXPECT_EQ(error_of([&] { c.make(run, ReadBack::kYes); }),
                std::string("cannot create ") + c.name +
                    ": it is not a regular file, so it cannot be read back");
      if (!pipe) {
        EXPECT_EQ(error_of([&] { c.make(run, ReadBack::kNo); }), "no error");
      }
      fs::remove(c.name);
    }
  }

  // Every table is read back.
  fs::create_symlink("/dev/null", "cs.dbf");
  platform::Runtime run;
  EXPECT_EQ(error_of([&] { testing_util::make_table(run, "cs", {{"nr", "c", 8, 0}}); }),
            "cannot create cs.dbf: it is not a regular file, so it cannot be read back");
}

}  // namespace
