// Printed lines, the console switch and the screen of the Runtime.

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/error.h"
#include "platform/runtime.h"

namespace platform {

namespace {

// ".txt" when the last part of the name carries no extension of its own.
std::string text_file_name(std::string_view name) {
  std::size_t base = name.find_last_of("/\\");
  base = base == std::string_view::npos ? 0 : base + 1;
  std::string file(name);
  if (name.find('.', base) == std::string_view::npos) file += ".txt";
  return file;
}

void write_to_console(const std::string& line) {
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
      std::fflush(stdout) != 0) {
    throw system_error("cannot write", "standard output", errno);
  }
}

}  // namespace

void Runtime::open_printed_file(std::string_view name, ReadBack read_back) {
  close_printed_file();
  printed_file_ = OsFile(text_file_name(name), OsFile::Mode::kAppendCreate, read_back);
}

void Runtime::set_printed_output(bool on) {
  printed_output_ = on && printed_file_.is_open();
}

bool Runtime::printed_output() const { return printed_output_; }

void Runtime::print_line(std::string_view text) {
  if (!console_output_ && !printed_output_) return;
  // The line end comes first, as the line's own start: the last line of a
  // file is followed by nothing.
  std::string line;
  line.reserve(text.size() + 1);
  line += '\n';
  line += text;
  if (console_output_) write_to_console(line);
  // One unbuffered write per line, so that a reader sees every line printed
  // so far while the file is still open.
  if (printed_output_) printed_file_.write(line.data(), line.size());
}

void Runtime::close_printed_file() {
  printed_output_ = false;
  printed_file_.close();
}

void Runtime::set_console_output(bool on) { console_output_ = on; }

bool Runtime::console_output() const { return console_output_; }

Screen& Runtime::screen() {
  if (!screen_) screen_ = open_screen();
  return *screen_;
}

void Runtime::close_screen() { screen_.reset(); }

}  // namespace platform
