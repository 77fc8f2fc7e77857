// Faults made real, each in a folder of its own: a file that cannot be read,
// a folder that takes no file, writes that fail part way, a table that is no
// table when the run opens it again. Every run must end with one line on
// standard error and exit status 2, and leave "scopus.csv" as it was.
//
// Permissions do not bind root, so when the tests run as root (as CI does)
// the runs that need them go as the unprivileged user 65534, in a folder it
// owns under /tmp, from a copy of the program it can reach.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/test_util.h"

namespace {

namespace fs = std::filesystem;
using testing_util::read_file;

constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

bool running_as_root() { return geteuid() == 0; }

std::string make_temp_dir(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  return pattern;
}

// Hands a path to the user the runs go as, when that is not us.
void give_to_runner(const fs::path& path) {
  if (running_as_root() &&
      ::lchown(path.c_str(), kUnprivilegedUser, kUnprivilegedGroup) != 0)
    throw std::runtime_error("lchown " + path.string() + ": " + std::strerror(errno));
}

std::string read_all(int fd) {
  std::string bytes;
  char buffer[4096];
  ::lseek(fd, 0, SEEK_SET);
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(got));
  return bytes;
}

// An unnamed file for a child's output, read back once the child is done.
int output_file() {
  std::string name = "/tmp/talvoren-faults-io-XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("mkostemp: " + std::string(std::strerror(errno)));
  ::unlink(name.c_str());
  return fd;
}

// Writes a child's complaint before it gives up; nothing else is safe there.
void child_fail(const char* what, int code) {
  const char* reason = std::strerror(errno);
  (void)!::write(2, what, std::strlen(what));
  (void)!::write(2, ": ", 2);
  (void)!::write(2, reason, std::strlen(reason));
  (void)!::write(2, "\n", 1);
  ::_exit(code);
}

struct RunOptions {
  bool unprivileged = false;                  // as user 65534 when we are root
  std::optional<rlim_t> file_size_limit;      // bytes, with SIGXFSZ ignored
  std::function<void(pid_t)> meanwhile = {};  // given the run's process, done as it goes
};

const RunOptions kUnprivileged{true, std::nullopt};

struct Outcome {
  int status;  // exit status, or 128 + the signal that ended the run
  std::string output;
  std::string errors;
};

class Faults : public ::testing::Test {
 protected:
  // The build tree may lie below folders that user 65534 cannot enter, so
  // its runs use a copy of the program in a folder that everyone reaches.
  static void SetUpTestSuite() {
    program_dir_ = make_temp_dir("talvoren-faults-bin");
    fs::permissions(program_dir_, fs::perms(0755));
    program_ = program_dir_ / "talvoren";
    fs::copy_file(TALVOREN_EXE, program_);
    fs::permissions(program_, fs::perms(0755));
  }

  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(program_dir_, ignored);
  }

  void SetUp() override { fresh_folder(); }
  void TearDown() override { remove_folder(); }

  // An empty folder for the next run, in place of the last one.
  void fresh_folder() {
    remove_folder();
    dir_ = make_temp_dir("talvoren-faults");
    fs::permissions(dir_, fs::perms(0755));
    give_to_runner(dir_);
  }

  void remove_folder() {
    if (dir_.empty()) return;
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
    dir_.clear();
  }

  // "scopus.csv" of the run fixture: a header line and three documents.
  void put_export() {
    fs::copy_file(fs::path(TALVOREN_TEST_DATA) / "run" / "scopus.csv", dir_ / "scopus.csv");
    give_to_runner(dir_ / "scopus.csv");
    export_bytes_ = read_file(dir_ / "scopus.csv");
    export_time_ = fs::last_write_time(dir_ / "scopus.csv");
  }

  void expect_export_unchanged() {
    fs::path file = dir_ / "scopus.csv";
    fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(read_file(file), export_bytes_);
    EXPECT_EQ(fs::last_write_time(file), export_time_);
  }

  // Runs the program in the folder with standard input from /dev/null.
  Outcome run(const RunOptions& options = {}) {
    bool drop = options.unprivileged && running_as_root();
    int out = output_file();
    int err = output_file();
    const std::string folder = dir_.string();
    const std::string program = drop ? program_.string() : std::string(TALVOREN_EXE);

    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
      int in = ::open("/dev/null", O_RDONLY);
      if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
        child_fail("redirect", 126);
      if (options.file_size_limit) {
        rlimit limit{*options.file_size_limit, *options.file_size_limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) child_fail("setrlimit", 126);
        // A write beyond the limit then fails with EFBIG instead of
        // ending the process.
        ::signal(SIGXFSZ, SIG_IGN);
      }
      if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedGroup) != 0 ||
                   ::setuid(kUnprivilegedUser) != 0))
        child_fail("drop privileges", 126);
      if (::chdir(folder.c_str()) != 0) child_fail(folder.c_str(), 126);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      child_fail(program.c_str(), 127);
    }
    if (options.meanwhile) options.meanwhile(child);
    int raw = 0;
    while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw),
                    read_all(out), read_all(err)};
    ::close(out);
    ::close(err);
    return outcome;
  }

  // Opens the pipe `fifo` for writing once the run has opened it for
  // reading, and stops the run at once, before it can do more than finish
  // that opening; -1 when that has not happened within a few seconds.
  static int writer_once_read(const fs::path& fifo, pid_t child) {
    for (int tries = 0; tries < 5000; ++tries) {
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ::kill(child, SIGSTOP);
        ::fcntl(fd, F_SETFL, 0);
        return fd;
      }
      if (errno != ENXIO) break;
      ::usleep(1000);
    }
    return -1;
  }

  void expect_failure(const Outcome& outcome, const std::string& message) {
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.errors, "talvoren: " + message + "\n");
    EXPECT_EQ(outcome.output, "");
  }

  static inline fs::path program_dir_;
  static inline fs::path program_;
  fs::path dir_;
  std::string export_bytes_;
  fs::file_time_type export_time_;
};

TEST_F(Faults, ExportThatCannotBeRead) {
  {
    SCOPED_TRACE("without read permission");
    put_export();
    fs::permissions(dir_ / "scopus.csv", fs::perms::none);
    expect_failure(run(kUnprivileged),
                   "cannot open scopus.csv: Permission denied");
    expect_export_unchanged();
    EXPECT_FALSE(fs::exists(dir_ / "scopus.txt"));
  }
  fresh_folder();
  {
    SCOPED_TRACE("a directory");
    fs::create_directory(dir_ / "scopus.csv");
    fs::path inside = dir_ / "scopus.csv" / "kept";
    testing_util::write_file(inside, "kept");
    expect_failure(run(), "cannot open scopus.csv: Is a directory");
    EXPECT_EQ(read_file(inside), "kept");
    EXPECT_FALSE(fs::exists(dir_ / "scopus.txt"));
  }
}

TEST_F(Faults, FolderWhereNothingCanBeWritten) {
  put_export();
  fs::permissions(dir_, fs::perms(0555));
  expect_failure(run(kUnprivileged),
                 "cannot create scopus.txt: Permission denied");
  fs::permissions(dir_, fs::perms(0755));
  expect_export_unchanged();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"scopus.csv"});
}

// "line" takes 20,705 bytes a record, so its file passes the limit long
// before anything that the run writes ahead of it does; the table reaches
// its file when the run closes it, so the later phases up to that point
// have run.
TEST_F(Faults, TableWritesBeyondTheFileSizeLimit) {
  constexpr rlim_t kLimit = 64 * 1024;
  put_export();
  ASSERT_LT(export_bytes_.size() * 2, kLimit);

  expect_failure(run({false, kLimit}),
                 "cannot write line.dbf: File too large");
  expect_export_unchanged();
  EXPECT_EQ(fs::file_size(dir_ / "line.dbf"), kLimit);
  EXPECT_FALSE(fs::exists(dir_ / "cities.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "data.txt"));
}

// "data.txt" is written through whatever the name leads to: here a device
// that takes no byte. Truncating it on opening succeeds; the first line fails.
TEST_F(Faults, PrintedLinesToAFullDevice) {
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  put_export();
  fs::create_symlink("/dev/full", dir_ / "data.txt");

  expect_failure(run(), "cannot write data.txt: No space left on device");
  expect_export_unchanged();
  EXPECT_TRUE(fs::is_symlink(dir_ / "data.txt"));
  EXPECT_EQ(fs::read_symlink(dir_ / "data.txt"), "/dev/full");
}

// Every table is read back where it was written, so a table's name that
// leads to a device, which would give back nothing, or to a pipe stops the
// run as it comes to create that table, before a byte of it is written,
// whichever table and phase that is. What came before is kept.
TEST_F(Faults, ATableIsWrittenOnlyToARegularFile) {
  struct Case {
    const char* table;
    bool pipe;                   // else a link to /dev/null
    const char* earlier_output;  // written before the table, so kept
    const char* later_output;    // written after it, so never made
  };
  const Case cases[] = {
      {"temp", false, "scopus.txt", "line.dbf"},  // the definition of "line"
      {"line", true, "temp.dbf", "cs.dbf"},
      {"cs1", false, "cs.dbf", "words.txt"},       // upper-cased after the copy
      {"words2", true, "words.txt", "temp.txt"},  // numbered with "words"
  };
  for (const Case& c : cases) {
    const std::string table = std::string(c.table) + ".dbf";
    SCOPED_TRACE(table + (c.pipe ? " a pipe" : " a link to /dev/null"));
    fresh_folder();
    put_export();
    if (c.pipe) {
      ASSERT_EQ(::mkfifo((dir_ / table).c_str(), 0644), 0) << std::strerror(errno);
    } else {
      fs::create_symlink("/dev/null", dir_ / table);
    }

    expect_failure(run(), "cannot create " + table +
                              ": it is not a regular file, so it cannot be read back");
    expect_export_unchanged();
    EXPECT_TRUE(fs::exists(dir_ / c.earlier_output));
    EXPECT_FALSE(fs::exists(dir_ / c.later_output));
  }
}

// Every file that the run writes is checked before a byte of it changes: one
// that is "scopus.csv" under another name stops the run there. A name that
// the run erases before it writes it is only a link, which goes.
TEST_F(Faults, NoFileOfTheRunIsTheExport) {
  struct Case {
    const char* name;
    bool hard_link;       // else a symbolic link
    const char* message;  // nullptr: the run ends normally
  };
  const Case cases[] = {
      {"scopus.txt", true, "cannot create scopus.txt: it is the same file as scopus.csv"},
      {"scopus.txt", false, "cannot create scopus.txt: it is the same file as scopus.csv"},
      {"temp.dbf", true, "cannot create temp.dbf: it is the same file as scopus.csv"},
      {"line.dbf", false, "cannot create line.dbf: it is the same file as scopus.csv"},
      {"data.txt", true, "cannot create data.txt: it is the same file as scopus.csv"},
      {"data.txt", false, "cannot create data.txt: it is the same file as scopus.csv"},
      {"words.txt", true, nullptr},
      {"cities.txt", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.hard_link ? " as a hard link" : " as a symbolic link"));
    fresh_folder();
    put_export();
    fs::path link = dir_ / c.name;
    if (c.hard_link) {
      fs::create_hard_link(dir_ / "scopus.csv", link);
    } else {
      fs::create_symlink("scopus.csv", link);
    }

    Outcome outcome = run();
    expect_export_unchanged();
    if (c.message != nullptr) {
      expect_failure(outcome, c.message);
      EXPECT_TRUE(fs::equivalent(link, dir_ / "scopus.csv"));
    } else {
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(read_file(link),
                read_file(fs::path(TALVOREN_TEST_DATA) / "run" / c.name));
      EXPECT_FALSE(fs::is_symlink(link));
      EXPECT_EQ(fs::hard_link_count(dir_ / "scopus.csv"), 1u);
    }
  }
}

// "scopus.csv" a symbolic link to a name that the run erases: that name is
// the export's, whatever other links the file has, and so is every link on
// the way to it; they all stay. A name that no phase writes leaves the run
// to go on; one that a phase writes afterwards stops it there.
TEST_F(Faults, TheExportUnderANameTheRunErasesIsLeftAlone) {
  struct Case {
    const char* name;
    const char* through;    // a symbolic link on the way to `name`, or nullptr
    bool linked_elsewhere;  // `name` has a second hard link in a subfolder
    const char* message;    // nullptr: the run ends normally
  };
  const Case cases[] = {
      {"data2.txt", nullptr, false, nullptr},
      {"inst.txt", nullptr, false, nullptr},
      {"ucountry.idx", nullptr, false,
       "cannot create ucountry.idx: it is the same file as scopus.csv"},
      {"words.txt", nullptr, false, "cannot create words.txt: it is the same file as scopus.csv"},
      {"temp.dbf", nullptr, false, "cannot create temp.dbf: it is the same file as scopus.csv"},
      {"words.dbf", nullptr, false, "cannot create words.dbf: it is the same file as scopus.csv"},
      {"temp.txt", nullptr, false, "cannot create temp.txt: it is the same file as scopus.csv"},
      {"cities.txt", nullptr, false,
       "cannot create cities.txt: it is the same file as scopus.csv"},
      {"data2.txt", nullptr, true, nullptr},
      {"data2.txt", "inst.txt", true, nullptr},
      {"data2.txt", "temp.txt", false,
       "cannot create temp.txt: it is the same file as scopus.csv"},
  };
  const fs::path fixture = fs::path(TALVOREN_TEST_DATA) / "run";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.through ? std::string(" through ") + c.through : "") +
                 (c.linked_elsewhere ? ", linked elsewhere" : ""));
    fresh_folder();
    fs::copy_file(fixture / "scopus.csv", dir_ / c.name);
    if (c.linked_elsewhere) {
      fs::create_directory(dir_ / "elsewhere");
      fs::create_hard_link(dir_ / c.name, dir_ / "elsewhere" / c.name);
    }
    if (c.through != nullptr) fs::create_symlink(c.name, dir_ / c.through);
    fs::create_symlink(c.through ? c.through : c.name, dir_ / "scopus.csv");
    export_bytes_ = read_file(dir_ / "scopus.csv");
    export_time_ = fs::last_write_time(dir_ / "scopus.csv");

    Outcome outcome = run();
    if (!fs::is_regular_file(dir_ / c.name)) {
      ADD_FAILURE() << c.name << " is gone, and scopus.csv leads nowhere; " << outcome.errors;
      continue;
    }
    if (c.through != nullptr) {
      EXPECT_TRUE(fs::is_symlink(dir_ / c.through));
    }
    EXPECT_TRUE(fs::is_symlink(dir_ / "scopus.csv"));
    expect_export_unchanged();
    if (c.message != nullptr) {
      expect_failure(outcome, c.message);
    } else {
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(outcome.errors, "");
      for (const char* name : {"scopus.txt", "cities.txt", "data.txt"})
        EXPECT_EQ(read_file(dir_ / name), read_file(fixture / name)) << name;
    }
  }
}

// Two names that the run writes may be one file, through a hard or a
// symbolic link: creating the second would empty the first, which the run
// may still need. The run stops there, naming both, before a byte of either
// changes. Which names are one file is judged from the names as they stand
// when the run opens one: a name that leads to nothing by then is no
// longer the file it was. Nor is a name erased that a name written leads
// to: erasing "inst.txt" would take the table written as "cs1.dbf". A
// link at a name that the run erases before it writes it is only a link,
// which goes.
TEST_F(Faults, NoTwoNamesTheRunWritesAreOneFile) {
  struct Case {
    const char* name;
    const char* other;    // `name` is a link to it, a file that holds "x"
    bool hard_link;       // else a symbolic link
    const char* message;  // nullptr: the run ends normally
  };
  const Case cases[] = {
      {"line.dbf", "scopus.txt", true, "cannot create line.dbf: it is the same file as scopus.txt"},
      {"data.txt", "cs.dbf", false, "cannot create data.txt: it is the same file as cs.dbf"},
      {"words.txt", "scopus.txt", true, nullptr},
      {"words.txt", "line.dbf", false, nullptr},
      {"cs1.dbf", "inst.txt", false, nullptr},
      {"scopus.txt", "inst.txt", false, nullptr},
      {"line.dbf", "inst.txt", false, nullptr},
      {"cs.dbf", "inst.txt", false, nullptr},
      {"cs2.dbf", "inst.txt", false, nullptr},
      {"words2.dbf", "inst.txt", false, nullptr},
      {"line.dbf", "words.txt", false, "cannot create words.txt: it is the same file as line.dbf"},
      {"line.dbf", "words.dbf", false, "cannot create words.dbf: it is the same file as line.dbf"},
      {"line.dbf", "ucountry.idx", false,
       "cannot create ucountry.idx: it is the same file as line.dbf"},
      {"cs1.dbf", "words.txt", false, "cannot create words.txt: it is the same file as cs1.dbf"},
  };
  put_export();
  ASSERT_EQ(run().status, 0);
  const std::map<std::string, std::string> plain_run = testing_util::files_in(dir_);

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.hard_link ? " => " : " -> ") + c.other);
    fresh_folder();
    put_export();
    testing_util::write_file(dir_ / c.other, "x");
    if (c.hard_link) {
      fs::create_hard_link(dir_ / c.other, dir_ / c.name);
    } else {
      fs::create_symlink(c.other, dir_ / c.name);
    }

    Outcome outcome = run();
    expect_export_unchanged();
    std::map<std::string, std::string> files = testing_util::files_in(dir_);
    if (c.message != nullptr) {
      expect_failure(outcome, c.message);
      EXPECT_TRUE(fs::equivalent(dir_ / c.name, dir_ / c.other));
      // What the run wrote under the first of the two names is there whole.
      const std::string first = std::string(c.message).substr(std::string(c.message).rfind(' ') + 1);
      EXPECT_TRUE(files[first] == plain_run.at(first)) << first;
    } else {
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(outcome.errors, "");
      for (const auto& [name, bytes] : plain_run) EXPECT_TRUE(files[name] == bytes) << name;
      // A name the run does not write, which a name written leads to, stays.
      if (!plain_run.contains(c.other)) {
        EXPECT_TRUE(fs::equivalent(dir_ / c.name, dir_ / c.other));
      }
    }
  }
}

// A name that the run erases may be on the way to the export or to a file
// the run has written without being a link to it: a link to a folder that
// the way passes through ("inst.txt/x"), or a link between two others. It
// stays, so that the file is still reached by its name after the run; where
// the run then wants to write that name, it stops there.
TEST_F(Faults, NoNameOnTheWayToAFileIsErased) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;  // given the folder
    const char* on_the_way;  // a name the run erases, which must stay
    const char* reached;     // leads through it to what the plain run writes
    const char* message;     // nullptr: the run ends normally
  };
  const Case cases[] = {
      {"a folder link before a table",
       [](const fs::path& dir) {
         fs::create_directory(dir / "other");
         fs::create_directory_symlink("other", dir / "inst.txt");
         fs::create_symlink("inst.txt/x", dir / "cs1.dbf");
       },
       "inst.txt", "cs1.dbf", nullptr},
      {"a folder link before a table, at a name written later",
       [](const fs::path& dir) {
         fs::create_directory(dir / "other");
         fs::create_directory_symlink("other", dir / "temp.txt");
         fs::create_symlink("temp.txt/x", dir / "cs.dbf");
       },
       "temp.txt", "cs.dbf", "cannot create temp.txt: Is a directory"},
      {"a folder link before the export",
       [](const fs::path& dir) {
         fs::create_directory(dir / "other");
         fs::rename(dir / "scopus.csv", dir / "other" / "s.csv");
         fs::create_directory_symlink("other", dir / "inst.txt");
         fs::create_symlink("inst.txt/s.csv", dir / "scopus.csv");
       },
       "inst.txt", "scopus.csv", nullptr},
      {"a link between two links to a table",
       [](const fs::path& dir) {
         fs::create_directory(dir / "other");
         testing_util::write_file(dir / "other" / "x", "x");
         fs::create_symlink("other/x", dir / "inst.txt");
         fs::create_symlink("inst.txt", dir / "cs1.dbf");
       },
       "inst.txt", "cs1.dbf", nullptr},
  };
  put_export();
  ASSERT_EQ(run().status, 0);
  const std::map<std::string, std::string> plain_run = testing_util::files_in(dir_);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_folder();
    put_export();
    c.make(dir_);

    Outcome outcome = run();
    expect_export_unchanged();
    EXPECT_TRUE(fs::is_symlink(dir_ / c.on_the_way));
    std::map<std::string, std::string> files = testing_util::files_in(dir_);
    EXPECT_TRUE(files[c.reached] == plain_run.at(c.reached)) << c.reached;
    if (c.message != nullptr) {
      expect_failure(outcome, c.message);
    } else {
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(outcome.errors, "");
      for (const auto& [name, bytes] : plain_run) EXPECT_TRUE(files[name] == bytes) << name;
    }
  }
}

// "scopus.txt" is read back as the lines are loaded: a device would give
// back nothing, and a pipe would never end. Either stops the run before it
// writes anything. A link to a regular file elsewhere is as good as the
// file, and an output that is never read back, such as "data.txt", may be a
// device.
TEST_F(Faults, TheCopyOfTheExportIsAFileThatCanBeReadBack) {
  struct Case {
    const char* what;
    const char* name;
    std::function<void(const fs::path&)> make;
    bool stops;
  };
  const Case cases[] = {
      {"a link to /dev/null", "scopus.txt",
       [](const fs::path& at) { fs::create_symlink("/dev/null", at); }, true},
      {"a pipe", "scopus.txt",
       [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0) << std::strerror(errno); },
       true},
      {"a link to a file in another folder", "scopus.txt",
       [](const fs::path& at) {
         fs::create_directory(at.parent_path() / "elsewhere");
         testing_util::write_file(at.parent_path() / "elsewhere" / "copy.txt", "x");
         fs::create_symlink("elsewhere/copy.txt", at);
       },
       false},
      {"data.txt a link to /dev/null", "data.txt",
       [](const fs::path& at) { fs::create_symlink("/dev/null", at); }, false},
  };
  put_export();
  ASSERT_EQ(run().status, 0);
  const std::map<std::string, std::string> plain_run = testing_util::files_in(dir_);
  // A run that waits on the pipe for ever is ended, and fails.
  RunOptions options;
  options.meanwhile = [](pid_t child) {
    siginfo_t info{};
    for (int tries = 0; tries < 300; ++tries) {
      if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == child)
        return;
      ::usleep(100'000);
    }
    ::kill(child, SIGKILL);
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_folder();
    put_export();
    c.make(dir_ / c.name);

    Outcome outcome = run(options);
    expect_export_unchanged();
    if (c.stops) {
      expect_failure(outcome, std::string("cannot create ") + c.name +
                                  ": it is not a regular file, so it cannot be read back");
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"scopus.csv", c.name}));
    } else {
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(outcome.errors, "");
      std::map<std::string, std::string> files = testing_util::files_in(dir_);
      for (const auto& [name, bytes] : plain_run) {
        if (fs::is_character_file(dir_ / name)) continue;  // a device keeps nothing
        EXPECT_TRUE(files[name] == bytes) << name;
      }
      EXPECT_TRUE(fs::is_symlink(dir_ / c.name));
    }
  }
}

// An editor saves by renaming a new file over the old one. Done to
// "scopus.csv" while the run has it open, the run goes on with the file it
// opened, which it holds to the end: no file that the run makes afterwards
// can take that file's identity. Here the export is a pipe, and the run is
// stopped the moment it has the pipe open, so that the new file, another
// export, takes the name before the run does anything more: a run that
// opened "scopus.csv" again would convert that one.
TEST_F(Faults, AnExportReplacedDuringTheRunIsReadAndKeptAsOpened) {
  const fs::path fixture = fs::path(TALVOREN_TEST_DATA) / "run";
  const std::string bytes = read_file(fixture / "scopus.csv");
  const std::string saved =
      "Authors,Affiliations,Title\r\n"
      "Ng T.,\"National University of Singapore, Singapore\",Saved meanwhile\r\n";
  ASSERT_EQ(::mkfifo((dir_ / "scopus.csv").c_str(), 0644), 0) << std::strerror(errno);
  testing_util::write_file(dir_ / "new.csv", saved);
  RunOptions options;
  options.meanwhile = [&](pid_t child) {
    int fd = writer_once_read(dir_ / "scopus.csv", child);
    if (fd < 0) {
      ADD_FAILURE() << "the run never opened scopus.csv";
      return;
    }
    std::error_code renamed;
    fs::rename(dir_ / "new.csv", dir_ / "scopus.csv", renamed);
    ::kill(child, SIGCONT);
    EXPECT_FALSE(renamed) << renamed.message();
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  };

  Outcome outcome = run(options);
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors, "");
  for (const char* name : {"scopus.txt", "cities.txt", "data.txt"})
    EXPECT_EQ(read_file(dir_ / name), read_file(fixture / name)) << name;
  EXPECT_EQ(read_file(dir_ / "scopus.csv"), saved);
}

// "data2.txt" and "inst.txt" are erased in passing; one that cannot be
// erased stays as it is, and the run goes on without a word.
TEST_F(Faults, FilesThatCannotBeErasedAreLeftAlone) {
  put_export();
  for (const char* name : {"data2.txt", "inst.txt"}) {
    fs::create_directory(dir_ / name);
    testing_util::write_file(dir_ / name / "kept", "kept");
  }

  Outcome outcome = run();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  for (const char* name : {"data2.txt", "inst.txt"})
    EXPECT_EQ(read_file(dir_ / name / "kept"), "kept") << name;
  for (const char* name : {"cities.txt", "data.txt"}) {
    EXPECT_EQ(read_file(dir_ / name),
              read_file(fs::path(TALVOREN_TEST_DATA) / "run" / name))
        << name;
  }
}

}  // namespace
