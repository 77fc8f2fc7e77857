/*
 * Drives a program inside a private tmux server for the tests and reads back what it shows and
 * does. The constructor starts one detached session "t" that runs the program, writes its exit
 * status to a file, then sleeps so that the pane stays. rows, cursor, send and status all go
 * through command, which ties each call to this object's server socket; activity and program_pid
 * read /proc to find the program as the pane shell's child.
 */
#include "tests/tmux_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/test_util.h"

namespace testing_util {

namespace fs = std::filesystem;

bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string output_of(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    std::size_t got;
    // Reads to end of file; the command's exit status is not checked, and a failed popen gives an
    // empty string.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
      output.append(chunk, got);
    pclose(pipe);
  }
  return output;
}

namespace {

// A file of the process table; empty when it cannot be read.
std::string process_file(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fields after "pid (name)" of a process's stat line; the name may hold
// blanks and parentheses.
std::istringstream stat_fields(const fs::path& process) {
  std::string stat = process_file(process / "stat");
  // The last ')' ends the name even when the name holds one: from "7 (a) b) S 3 ..." the stream
  // gets " S 3 ...", the state first, then the parent's pid.
  std::size_t end = stat.rfind(')');
  return std::istringstream(end == std::string::npos ? "" : stat.substr(end + 1));
}

std::string without_newline(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

bool eventually(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last test after the deadline, so that a condition which came true during the final sleep
  // still counts.
  return condition();
}

TmuxTerminal::TmuxTerminal(const fs::path& dir, const std::string& program) {
  static int count = 0;
  // The process id and a per-process counter keep apart the servers of concurrent test processes
  // and of successive terminals.
  socket_ = "talvoren-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
  std::string base = (fs::temp_directory_path() / "talvoren-tty-XXXXXX").string();
  if (mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp");
  status_dir_ = base;
  // $? is escaped because the line goes inside double quotes through std::system's shell; the
  // pane's own shell expands it after the program ends.
  std::string shell = "cd '" + dir.string() + "' && " + program + "; echo \\$? >'" +
                      (status_dir_ / "status").string() + "'; exec sleep 600";
  tmux("new-session -d -x 80 -y 24 -s t \"" + shell + "\"");
}

TmuxTerminal::~TmuxTerminal() {
  tmux("kill-server");
  std::error_code ignored;
  fs::remove_all(status_dir_, ignored);
}

std::vector<std::string> TmuxTerminal::rows() {
  std::vector<std::string> rows;
  std::string screen = output_of(command("capture-pane -p -t t"));
  std::size_t start = 0, end;
  while ((end = screen.find('\n', start)) != std::string::npos) {
    std::string row = screen.substr(start, end - start);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(std::move(row));
    start = end + 1;
  }
  // Pads with empty rows or cuts to 24, so callers may index any row even before the screen is
  // drawn; a last part without a line end is dropped.
  rows.resize(24);
  return rows;
}

std::string TmuxTerminal::cursor() {
  return without_newline(output_of(command("display -p -t t '#{cursor_y} #{cursor_x}'")));
}

// The keys are passed unquoted, so several names separated by blanks send several keys.
void TmuxTerminal::send(const std::string& keys) { tmux("send-keys -t t " + keys); }

int TmuxTerminal::status() {
  fs::path file = status_dir_ / "status";
  if (!fs::exists(file)) return -1;
  std::string text = read_file(file);
  // -1 also while the file exists but is still empty, before the echo has written.
  return text.empty() ? -1 : std::atoi(text.c_str());
}

TmuxTerminal::Activity TmuxTerminal::activity() {
  Activity activity;
  int pid = program_pid();
  if (pid <= 0) return activity;
  fs::path process = fs::path("/proc") / std::to_string(pid);
  std::istringstream io(process_file(process / "io"));
  std::string name;
  long long count;
  while (io >> name >> count) {
    if (name == "rchar:") activity.read = count;
    if (name == "wchar:") activity.written = count;
  }
  char state = 0;
  stat_fields(process) >> state;
  activity.asleep = state == 'S';
  return activity;
}

bool TmuxTerminal::caught_up() {
  std::string tty = without_newline(output_of(command("display -p -t t '#{pane_tty}'")));
  std::string marker = socket_ + "-" + std::to_string(++markers_);
  // The title escape is written straight to the pane's terminal device; tmux reads that device in
  // order, so once the pane title equals this fresh marker, all output written earlier has been
  // taken in.
  std::string title = "\033]2;" + marker + "\007";
  int fd = open(tty.c_str(), O_WRONLY | O_NOCTTY);
  if (fd < 0) return false;
  bool sent = write(fd, title.data(), title.size()) == static_cast<ssize_t>(title.size());
  close(fd);
  return sent && eventually([&] {
    return without_newline(output_of(command("display -p -t t '#{pane_title}'"))) == marker;
  });
}

int TmuxTerminal::program_pid() {
  // A pid once found is kept; while no child of the pane's shell is found, 0 is returned and
  // nothing is kept.
  if (program_pid_ > 0) return program_pid_;
  int shell = std::atoi(output_of(command("display -p -t t '#{pane_pid}'")).c_str());
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; shell > 0 && it != end;
       it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    char state = 0;
    int parent = 0;
    stat_fields(it->path()) >> state >> parent;
    if (parent == shell) return program_pid_ = std::stoi(name);
  }
  return 0;
}

std::string TmuxTerminal::command(const std::string& arguments) const {
  // -f /dev/null keeps any user configuration out, and -L selects this object's own server.
  return "tmux -f /dev/null -L " + socket_ + " " + arguments + " 2>/dev/null";
}

void TmuxTerminal::tmux(const std::string& arguments) {
  // A failed kill-server is not reported; any other failing command is recorded as a test failure
  // without ending the test.
  if (std::system(command(arguments).c_str()) != 0 && arguments != "kill-server")
    ADD_FAILURE() << "tmux " << arguments;
}

}  // namespace testing_util
