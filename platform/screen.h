#ifndef TALVOREN_PLATFORM_SCREEN_H_
#define TALVOREN_PLATFORM_SCREEN_H_

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The text screen of the retry prompt. Rows and columns count from 0 at the
// top left corner.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual void clear_screen() = 0;
  virtual void write_at(int row, int column, std::string_view text) = 0;
  // A pending one-field input at that cell, as wide as `variable`, showing
  // its value at once. `variable` must outlive read_answer().
  virtual void add_answer_field(int row, int column, std::string& variable) = 0;
  // Lets the user edit the pending field; stores the result in its variable
  // (unchanged after Esc). Returns false when no answer can ever come (the
  // input ended); the variable is then unchanged.
  virtual bool read_answer() = 0;
};

// A curses screen when standard input and output are terminals and TERM names
// one; otherwise a line screen on standard error and standard input.
std::unique_ptr<Screen> open_screen();

}  // namespace platform

#endif  // TALVOREN_PLATFORM_SCREEN_H_
