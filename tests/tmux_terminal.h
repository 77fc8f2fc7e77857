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

  // What the program has done so far, as the system counts it: the bytes it
  // has read and written (terminal and files alike), and whether it sleeps.
  // All zero while no program runs, or where the system does not tell.
  struct Activity {
    long long read = 0;
    long long written = 0;
    bool asleep = false;
  };
  Activity activity();

  // Whether the terminal has taken in, within 20 seconds, all that was
  // written to it before the call (a title written after it shows), so that
  // the screen and cursor read next are not an older state.
  bool caught_up();

 private:
  std::string command(const std::string& arguments) const;
  void tmux(const std::string& arguments);
  // The pane's shell starts the program as its one child.
  int program_pid();

  std::string socket_;
  std::filesystem::path status_dir_;
  int program_pid_ = 0;
  int markers_ = 0;
};

}  // namespace testing_util

#endif  // TALVOREN_TESTS_TMUX_TERMINAL_H_
