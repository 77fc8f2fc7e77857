#ifndef TALVOREN_TESTS_TMUX_TERMINAL_H_
#define TALVOREN_TESTS_TMUX_TERMINAL_H_

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_util {

bool have_tmux();

// What a shell command writes to standard output.
std::string output_of(const std::string& command);

// Whether `condition` holds within 20 seconds, tested every 20 ms.
bool eventually(const std::function<bool()>& condition);

// A program in a detached 80 x 24 terminal of a private tmux server, started
// in `dir` as the shell command line `program`. The pane stays after the
// program ends, so that its last screen can be read.
class TmuxTerminal {
 public:
  TmuxTerminal(const std::filesystem::path& dir, const std::string& program);
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // The 24 rows of the screen, trailing blanks cut.
  std::vector<std::string> rows();
  // "ROW COLUMN" of the cursor, from 0.
  std::string cursor();
  // Keys as tmux send-keys names them: "y", "Enter", "M-n", ...
  void send(const std::string& keys);
  // The exit status once the program has ended, else -1.
  int status();

 private:
  std::string command(const std::string& arguments) const;
  void tmux(const std::string& arguments);

  std::string socket_;
  std::filesystem::path status_dir_;
};

}  // namespace testing_util

#endif  // TALVOREN_TESTS_TMUX_TERMINAL_H_
