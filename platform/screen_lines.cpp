#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/error.h"
#include "platform/screens.h"

namespace platform {

namespace {

constexpr int kEscape = 0x1B;

class LineScreen : public Screen {
 public:
  // Nothing to clear: earlier lines stay in the log above.
  void clear_screen() override {}

  void write_at(int, int, std::string_view text) override {
    std::string line(text);
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), stderr) != line.size() ||
        std::fflush(stderr) != 0) {
      throw system_error("cannot write", "standard error", errno);
    }
  }

  void add_answer_field(int, int, std::string& variable) override {
    field_ = &variable;
  }

  // One line is one answer: its first byte is the character typed, an empty
  // line is Enter and a line that starts with ESC is Esc.
  bool read_answer() override {
    std::string* field = field_;
    field_ = nullptr;
    std::string line;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') line += static_cast<char>(c);
    if (c == EOF && std::ferror(stdin)) {
      throw system_error("cannot read", "standard input", errno);
    }
    if (c == EOF && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (field == nullptr || line.empty() || line[0] == kEscape) return true;
    // The field keeps its width: the typed character takes the first place.
    if (!field->empty()) (*field)[0] = line[0];
    return true;
  }

 private:
  std::string* field_ = nullptr;
};

}  // namespace

std::unique_ptr<Screen> open_line_screen() {
  return std::make_unique<LineScreen>();
}

}  // namespace platform
