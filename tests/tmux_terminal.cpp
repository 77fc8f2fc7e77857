#include "tests/tmux_terminal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
      output.append(chunk, got);
    pclose(pipe);
  }
  return output;
}

bool eventually(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

TmuxTerminal::TmuxTerminal(const fs::path& dir, const std::string& program) {
  static int count = 0;
  socket_ = "talvoren-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
  std::string base = (fs::temp_directory_path() / "talvoren-tty-XXXXXX").string();
  if (mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp");
  status_dir_ = base;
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
  rows.resize(24);
  return rows;
}

std::string TmuxTerminal::cursor() {
  std::string at = output_of(command("display -p -t t '#{cursor_y} #{cursor_x}'"));
  if (!at.empty() && at.back() == '\n') at.pop_back();
  return at;
}

void TmuxTerminal::send(const std::string& keys) { tmux("send-keys -t t " + keys); }

int TmuxTerminal::status() {
  fs::path file = status_dir_ / "status";
  if (!fs::exists(file)) return -1;
  std::string text = read_file(file);
  return text.empty() ? -1 : std::atoi(text.c_str());
}

std::string TmuxTerminal::command(const std::string& arguments) const {
  return "tmux -f /dev/null -L " + socket_ + " " + arguments + " 2>/dev/null";
}

void TmuxTerminal::tmux(const std::string& arguments) {
  if (std::system(command(arguments).c_str()) != 0 && arguments != "kill-server")
    ADD_FAILURE() << "tmux " << arguments;
}

}  // namespace testing_util
