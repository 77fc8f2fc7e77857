// The Windows build must leave the very same files as this build. These tests
// run it under Wine when both are at hand: TALVOREN_WINDOWS_EXE names the
// talvoren.exe to run, and Wine is named by TALVOREN_WINE, found on PATH or
// where Debian puts it. Without either they are skipped.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/long_affiliations.h"
#include "tests/test_util.h"
#include "tests/tmux_terminal.h"
#include "tests/wine_util.h"

namespace {

namespace fs = std::filesystem;
using testing_util::files_in;
using testing_util::read_file;
using testing_util::RunResult;
using testing_util::wine;
using testing_util::windows_exe;
using testing_util::write_file;

// The shell command line that starts the Windows build.
std::string windows_command() {
  return testing_util::under_wine(*windows_exe());
}

// Like run_talvoren, with the Windows build under Wine.
RunResult run_windows_talvoren(const fs::path& dir, const std::string& input) {
  return testing_util::run_program(dir, windows_command(), input);
}

std::vector<std::string> names_of(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return names;
}

// The console writes line ends as CR LF on Windows; files never do.
std::string without_cr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// The first byte where two files part, for a readable failure.
std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "sizes " + std::to_string(a.size()) + " and " +
         std::to_string(b.size()) + ", first difference at byte " +
         std::to_string(at);
}

// An export made to trip a text-mode file layer: every kind of line end, a
// Ctrl+Z (end of file to text-mode readers on Windows), 8-bit and UTF-8
// letters, lines across the copy's chunks, and no line end at the end.
std::string awkward_export() {
  std::string csv = "Authors,Affiliations,Title\n";
  csv += "Smith J.,\"Dept of Physics, University of Oslo, Oslo, Norway; "
         "Institut f\xC3\xBCr Physik, Universit\xC3\xA4t Wien, Wien, Austria\","
         "On line ends\r\n";
  csv += "Berg A.,\"Lule\xC3\xA5 University, Lule\xC3\xA5, Sweden; "
         "Troms\xC3\xB8 Museum, Troms\xC3\xB8, Norway\",\x1A in a title\r\r\n";
  csv += "Lee K.,\"Dept of Chemistry, Harvard University, Cambridge, MA, "
         "United States; McGill University, Montreal, QC, Canada\",A\r";
  csv += "Roy P.,\"Universit\xE9 Laval, Qu\xE9" "bec, Canada\",Latin-1\n\n";
  csv += "Ng T.,\"National University of Singapore, Singapore\",Last   ";
  return csv;
}

// Lines longer than a record of "line", whose affiliations are read back
// from the file, with a long blank line between them.
std::string long_line_export() {
  std::string list;
  for (int k = 1; k <= 400; ++k) {
    list += (k > 1 ? "; Lab " : "Lab ") + std::to_string(k) + ", University of Place " +
            std::to_string(k) + ", City" + std::to_string(k % 13) + ", Country" +
            std::to_string(k % 7);
  }
  return "EID,Affiliations\r\nA,\"" + list + "\",2019\r\n" + std::string(30'000, ' ') +
         "\r\nB,\"" + list + "\"\n";
}

struct Export {
  std::string name;
  std::string bytes;
};

// The awkward export, long lines and long affiliations, the sample export of
// the source tree, and every "scopus.csv" among the test data.
std::vector<Export> exports() {
  std::vector<Export> found{{"awkward export", awkward_export()},
                            {"long lines", long_line_export()},
                            {"long affiliations", testing_util::long_affiliation_export()}};
  fs::path data = TALVOREN_TEST_DATA;
  fs::path sample = data.parent_path().parent_path() / "sample" / "scopus.csv";
  if (fs::is_regular_file(sample)) found.push_back({sample.string(), read_file(sample)});
  std::vector<fs::path> fixtures;
  if (fs::is_directory(data)) {
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
      if (entry.is_regular_file() && entry.path().filename() == "scopus.csv")
        fixtures.push_back(entry.path());
    }
  }
  std::sort(fixtures.begin(), fixtures.end());
  for (const fs::path& file : fixtures) found.push_back({file.string(), read_file(file)});
  return found;
}

class WindowsBuild : public testing_util::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    if (!windows_exe()) GTEST_SKIP() << "TALVOREN_WINDOWS_EXE names no talvoren.exe";
    if (!wine())
      GTEST_SKIP() << "no Wine: TALVOREN_WINE unset, none on PATH or in /usr/lib/wine";
    fs::create_directory(dir_ / "linux");
    fs::create_directory(dir_ / "windows");
  }

  // Runs both builds on the same folder contents and input.
  void run_both(const std::string& input) {
    linux_ = testing_util::run_talvoren(dir_ / "linux", input);
    windows_ = run_windows_talvoren(dir_ / "windows", input);
  }

  void put_in_both(const std::string& name, const std::string& bytes) {
    write_file(dir_ / "linux" / name, bytes);
    write_file(dir_ / "windows" / name, bytes);
  }

  void expect_same_files() {
    auto linux_files = files_in(dir_ / "linux");
    auto windows_files = files_in(dir_ / "windows");
    ASSERT_EQ(names_of(windows_files), names_of(linux_files));
    for (const auto& [name, bytes] : linux_files) {
      const std::string& windows_bytes = windows_files[name];
      EXPECT_TRUE(windows_bytes == bytes)
          << name << " differs: " << first_difference(windows_bytes, bytes);
    }
  }

  // Both failed alike: "talvoren: <operation> <file>: " the same, the
  // reason each system's own.
  void expect_same_failure() {
    const std::string head = linux_.errors.substr(0, linux_.errors.rfind(": ") + 2);
    EXPECT_EQ(without_cr(windows_.errors).substr(0, head.size()), head);
  }

  RunResult linux_, windows_;
};

TEST_F(WindowsBuild, ConvertsEveryExportToTheSameFiles) {
  for (const Export& sample : exports()) {
    SCOPED_TRACE(sample.name);
    fs::remove_all(dir_ / "linux");
    fs::remove_all(dir_ / "windows");
    fs::create_directory(dir_ / "linux");
    fs::create_directory(dir_ / "windows");
    put_in_both("scopus.csv", sample.bytes);
    run_both("");
    ASSERT_EQ(linux_.status, 0) << linux_.errors;
    EXPECT_EQ(windows_.status, 0) << windows_.errors;
    EXPECT_EQ(without_cr(windows_.output), linux_.output);
    EXPECT_EQ(without_cr(windows_.errors), linux_.errors);
    expect_same_files();
  }
}

TEST_F(WindowsBuild, RetryPromptAnswersAsOnThisSystem) {
  // A blank and y ask again, N ends the run: nothing is written to disk.
  run_both(" \ny\nN\n");
  EXPECT_EQ(linux_.status, 0);
  EXPECT_EQ(windows_.status, 0);
  EXPECT_EQ(without_cr(windows_.output), linux_.output);
  EXPECT_EQ(without_cr(windows_.errors), linux_.errors);
  EXPECT_TRUE(files_in(dir_ / "windows").empty());
}

TEST_F(WindowsBuild, FailsOnTheSameFileWithTheSystemsReason) {
  // A folder where the run wants a table: both stop on it with status 2.
  put_in_both("scopus.csv", awkward_export());
  fs::create_directory(dir_ / "linux" / "cs.dbf");
  fs::create_directory(dir_ / "windows" / "cs.dbf");
  run_both("");
  ASSERT_EQ(linux_.status, 2) << linux_.errors;
  EXPECT_EQ(windows_.status, 2) << windows_.errors;
  expect_same_failure();
  EXPECT_GT(without_cr(windows_.errors).size(), linux_.errors.rfind(": ") + 3);
  expect_same_files();
}

TEST_F(WindowsBuild, NeverWritesOneFileUnderTwoNames) {
  // A name the run writes that is a link to the export, or to another name
  // the run writes: both stop there, alike, with what came before kept. A
  // name that a name written leads to is never erased, so "inst.txt" keeps
  // the table written through "cs1.dbf", and "words.txt" stops both.
  struct Case {
    const char* name;
    const char* other;  // `name` is a link to it; a file holding "x" unless there
    bool hard_link;     // else a symbolic link
    int status;
  };
  for (const Case& c : {Case{"scopus.txt", "scopus.csv", true, 2},
                        Case{"line.dbf", "scopus.csv", false, 2},
                        Case{"line.dbf", "scopus.txt", true, 2},
                        Case{"data.txt", "cs.dbf", false, 2},
                        Case{"cs1.dbf", "inst.txt", false, 0},
                        Case{"scopus.txt", "inst.txt", false, 0},
                        Case{"words2.dbf", "inst.txt", false, 0},
                        Case{"line.dbf", "words.txt", false, 2},
                        Case{"line.dbf", "words.dbf", false, 2},
                        Case{"line.dbf", "ucountry.idx", false, 2},
                        Case{"cs1.dbf", "words.txt", false, 2}}) {
    SCOPED_TRACE(std::string(c.name) + " -> " + c.other);
    for (const char* build : {"linux", "windows"}) {
      fs::remove_all(dir_ / build);
      fs::create_directory(dir_ / build);
      write_file(dir_ / build / "scopus.csv", awkward_export());
      if (!fs::exists(dir_ / build / c.other)) write_file(dir_ / build / c.other, "x");
      if (c.hard_link) {
        fs::create_hard_link(dir_ / build / c.other, dir_ / build / c.name);
      } else {
        fs::create_symlink(c.other, dir_ / build / c.name);
      }
    }
    run_both("");
    EXPECT_EQ(linux_.status, c.status) << linux_.errors;
    EXPECT_EQ(windows_.status, c.status) << windows_.errors;
    EXPECT_EQ(without_cr(windows_.errors), linux_.errors);
    EXPECT_EQ(read_file(dir_ / "windows" / "scopus.csv"), awkward_export());
    expect_same_files();
  }
}

TEST_F(WindowsBuild, StopsWhereTheCopyOfTheExportCannotBeReadBack) {
  // "scopus.txt" is read back: a device or a pipe stops both before they
  // write anything.
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a link to /dev/null");
    for (const char* build : {"linux", "windows"}) {
      fs::remove_all(dir_ / build);
      fs::create_directory(dir_ / build);
      write_file(dir_ / build / "scopus.csv", awkward_export());
      const fs::path copy = dir_ / build / "scopus.txt";
      if (pipe) {
        ASSERT_EQ(::mkfifo(copy.c_str(), 0644), 0);
      } else {
        fs::create_symlink("/dev/null", copy);
      }
    }
    run_both("");
    EXPECT_EQ(linux_.errors,
              "talvoren: cannot create scopus.txt: it is not a regular file, so it cannot be "
              "read back\n");
    EXPECT_EQ(linux_.status, 2);
    EXPECT_EQ(windows_.status, 2);
    EXPECT_EQ(without_cr(windows_.errors), linux_.errors);
    EXPECT_EQ(names_of(files_in(dir_ / "windows")), std::vector<std::string>{"scopus.csv"});
    expect_same_files();
  }
}

TEST_F(WindowsBuild, StopsWhereAFileReadBackIsADevice) {
  // Every file written and then read back must be a regular file. Wine
  // sees a link to /dev/null as the device, and cannot erase it, so the
  // Windows build stops at "words.txt" and "temp.txt", keeping the files
  // written before them whole; Linux removes such a link and goes on. A
  // table is never erased first: both stop alike.
  struct Case {
    const char* name;
    bool both_stop;
  };
  for (const Case& c : {Case{"words.txt", false}, Case{"temp.txt", false},
                        Case{"cs1.dbf", true}}) {
    SCOPED_TRACE(c.name);
    for (const char* build : {"linux", "windows"}) {
      fs::remove_all(dir_ / build);
      fs::create_directory(dir_ / build);
      write_file(dir_ / build / "scopus.csv", awkward_export());
      fs::create_symlink("/dev/null", dir_ / build / c.name);
    }
    run_both("");
    const std::string message = std::string("talvoren: cannot create ") + c.name +
                                ": it is not a regular file, so it cannot be read back\n";
    EXPECT_EQ(windows_.status, 2);
    EXPECT_EQ(without_cr(windows_.errors), message);
    EXPECT_TRUE(fs::is_symlink(dir_ / "windows" / c.name));
    if (c.both_stop) {
      EXPECT_EQ(linux_.status, 2);
      EXPECT_EQ(linux_.errors, message);
      expect_same_files();
    } else {
      EXPECT_EQ(linux_.status, 0) << linux_.errors;
      // Linux makes "temp.dbf" anew after "words.txt", for "words".
      const auto linux_files = files_in(dir_ / "linux");
      for (const auto& [name, bytes] : files_in(dir_ / "windows")) {
        if (name == "temp.dbf") continue;
        EXPECT_TRUE(linux_files.contains(name) && linux_files.at(name) == bytes) << name;
      }
    }
  }
}

TEST_F(WindowsBuild, KeepsTheLinksOnTheWayToAFile) {
  // A name the run erases that is a link to a folder on the way to the
  // export or to a file written ("inst.txt/x"), or a link between two
  // others, stays in both builds; a name written later stops both.
  struct Case {
    const char* what;
    const char* folder_link;  // a link to the folder "other", or nullptr
    const char* link;         // a link to `target`
    const char* target;
    const char* export_at;  // where the export lies, beside a "scopus.csv" link to it
    int status;
  };
  for (const Case& c :
       {Case{"before a table", "inst.txt", "cs1.dbf", "inst.txt/x", nullptr, 0},
        Case{"at a name written later", "temp.txt", "cs.dbf", "temp.txt/x", nullptr, 2},
        Case{"before the export", "inst.txt", "scopus.csv", "inst.txt/s.csv", "other/s.csv", 0},
        Case{"between two links", nullptr, "cs1.dbf", "inst.txt", nullptr, 0}}) {
    SCOPED_TRACE(c.what);
    for (const char* build : {"linux", "windows"}) {
      const fs::path dir = dir_ / build;
      fs::remove_all(dir);
      fs::create_directory(dir);
      fs::create_directory(dir / "other");
      write_file(dir / (c.export_at ? c.export_at : "scopus.csv"), awkward_export());
      if (c.folder_link != nullptr) {
        fs::create_directory_symlink("other", dir / c.folder_link);
      } else {
        write_file(dir / "other" / "x", "x");
        fs::create_symlink("other/x", dir / c.target);
      }
      fs::create_symlink(c.target, dir / c.link);
    }
    run_both("");
    EXPECT_EQ(linux_.status, c.status) << linux_.errors;
    EXPECT_EQ(windows_.status, c.status) << windows_.errors;
    expect_same_failure();
    const std::string on_the_way = c.folder_link ? c.folder_link : c.target;
    EXPECT_TRUE(fs::is_symlink(dir_ / "windows" / on_the_way));
    EXPECT_TRUE(fs::is_symlink(dir_ / "linux" / on_the_way));
    EXPECT_EQ(read_file(dir_ / "windows" / "scopus.csv"), awkward_export());
    expect_same_files();
  }
}

TEST_F(WindowsBuild, LeavesWhatItCannotEraseAndGoesOn) {
  put_in_both("scopus.csv", awkward_export());
  fs::create_directory(dir_ / "linux" / "inst.txt");
  fs::create_directory(dir_ / "windows" / "inst.txt");
  // Windows erases no read-only file; here a folder stands in for it.
  fs::create_directory(dir_ / "linux" / "data2.txt");
  write_file(dir_ / "windows" / "data2.txt", "kept");
  fs::permissions(dir_ / "windows" / "data2.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  run_both("");
  EXPECT_EQ(linux_.status, 0) << linux_.errors;
  EXPECT_EQ(windows_.status, 0) << windows_.errors;
  EXPECT_EQ(windows_.errors, "");
  EXPECT_EQ(read_file(dir_ / "windows" / "data2.txt"), "kept");
  fs::remove(dir_ / "windows" / "data2.txt");
  expect_same_files();
}

TEST_F(WindowsBuild, KeepsTheExportUnderANameItErases) {
  // "scopus.csv" a symbolic link to a name the run erases: that name is the
  // export's, however many links the file has, so both leave it, and every
  // link on the way; a name written afterwards stops both.
  struct Case {
    const char* name;
    const char* through;    // a symbolic link on the way to `name`, or nullptr
    bool linked_elsewhere;  // `name` has a second hard link in a subfolder
    int status;
  };
  for (const Case& c : {Case{"data2.txt", nullptr, false, 0}, Case{"inst.txt", nullptr, false, 0},
                        Case{"words.txt", nullptr, false, 2}, Case{"temp.txt", nullptr, false, 2},
                        Case{"data2.txt", nullptr, true, 0},
                        Case{"data2.txt", "inst.txt", true, 0}}) {
    SCOPED_TRACE(std::string(c.name) + (c.through ? std::string(" through ") + c.through : "") +
                 (c.linked_elsewhere ? ", linked elsewhere" : ""));
    for (const char* build : {"linux", "windows"}) {
      fs::remove_all(dir_ / build);
      fs::create_directory(dir_ / build);
      write_file(dir_ / build / c.name, awkward_export());
      if (c.linked_elsewhere) {
        fs::create_directory(dir_ / build / "elsewhere");
        fs::create_hard_link(dir_ / build / c.name, dir_ / build / "elsewhere" / c.name);
      }
      if (c.through != nullptr) fs::create_symlink(c.name, dir_ / build / c.through);
      fs::create_symlink(c.through ? c.through : c.name, dir_ / build / "scopus.csv");
    }
    run_both("");
    EXPECT_EQ(linux_.status, c.status) << linux_.errors;
    EXPECT_EQ(windows_.status, c.status) << windows_.errors;
    EXPECT_EQ(without_cr(windows_.errors), linux_.errors);
    ASSERT_TRUE(fs::is_regular_file(dir_ / "windows" / c.name)) << windows_.errors;
    EXPECT_EQ(read_file(dir_ / "windows" / c.name), awkward_export());
    if (c.through != nullptr) {
      EXPECT_TRUE(fs::is_symlink(dir_ / "windows" / c.through));
    }
    expect_same_files();
  }
}

TEST_F(WindowsBuild, GivesAnOutputThatStaysEmptyThisRunsTime) {
  put_in_both("scopus.csv", "Authors,Affiliations,Title\n");
  put_in_both("data.txt", "");
  const fs::file_time_type old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(dir_ / "windows" / "data.txt", old_time);
  run_both("");
  EXPECT_EQ(windows_.status, 0) << windows_.errors;
  EXPECT_GT(fs::last_write_time(dir_ / "windows" / "data.txt"),
            old_time + std::chrono::hours(23));
  expect_same_files();
}

// ---- On the console (Wine's, in a tmux terminal) ---------------------------

TEST_F(WindowsBuild, ConsolePromptAtItsPlaceTakesOneKey) {
  if (!testing_util::have_tmux()) GTEST_SKIP() << "no tmux";
  const std::string message = std::string(10, ' ') + " There is no file scopus.csv";
  const std::string prompt = std::string(10, ' ') + " Retry? (Y/N)";
  // The first Wine program after a pause starts Wine's own services, which
  // keep that program's terminal and slow its start. A run without a console
  // starts them here, so that the console program starts alone.
  ASSERT_EQ(run_windows_talvoren(dir_ / "windows", "n\n").status, 0);
  testing_util::TmuxTerminal console(dir_ / "windows", windows_command());
  auto screen = [&] {
    return testing::PrintToString(console.rows()) + "\ncursor " + console.cursor();
  };
  // The cursor reaches the field only once both texts are there.
  ASSERT_TRUE(testing_util::eventually([&] {
    return console.status() >= 0 ||
           (console.rows()[11] == prompt && console.cursor() == "11 25");
  })) << screen();
  ASSERT_EQ(console.status(), -1) << screen();
  EXPECT_EQ(console.rows()[10], message);

  // A character answers without Enter.
  console.send("y");
  ASSERT_TRUE(testing_util::eventually([&] {
    return console.rows()[11] == prompt + "  y" && console.cursor() == "11 25";
  })) << screen();

  // With the export in place, Left must type nothing and Esc must end the
  // input with the answer the field showed: the run goes on, and Wine leaves
  // the program's last screen on the terminal, the field showing "y".
  const std::string csv = "EID,Affiliations\r\n1,\"Dept, Uni, Oslo, Norway\"\r\n";
  write_file(dir_ / "windows" / "scopus.csv", csv);
  console.send("Left");
  console.send("Escape");
  ASSERT_TRUE(testing_util::eventually([&] { return console.status() >= 0; }))
      << screen();
  EXPECT_EQ(console.status(), 0);
  EXPECT_TRUE(testing_util::eventually([&] {
    return console.rows()[10] == message && console.rows()[11] == prompt + "  y";
  })) << screen();
  write_file(dir_ / "linux" / "scopus.csv", csv);
  linux_ = testing_util::run_talvoren(dir_ / "linux", "");
  expect_same_files();
}

}  // namespace
