// The screen on a terminal, through curses.

#include <curses.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/answer_field.h"
#include "platform/screens.h"

namespace platform {

namespace {

constexpr int kEscape = 0x1B;
// Long enough to tell a lone Esc from the start of a key's escape sequence,
// short enough that Esc answers at once.
constexpr int kEscapeDelayMs = 25;

bool has_terminal() {
  const char* type = std::getenv("TERM");
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && type != nullptr &&
         *type != '\0' && std::strcmp(type, "dumb") != 0;
}

// A byte key types a character unless it is a control byte or DEL; the keys
// that curses names (arrows, function keys) type nothing.
Key curses_key(int key) {
  if (key == '\n' || key == '\r' || key == KEY_ENTER) return {Key::Kind::kEnter, 0};
  if (key == kEscape) return {Key::Kind::kEscape, 0};
  if (key == KEY_LEFT) return {Key::Kind::kLeft, 0};
  if (key == KEY_RIGHT) return {Key::Kind::kRight, 0};
  if (key >= 0x20 && key <= 0xFF && key != 0x7F)
    return {Key::Kind::kCharacter, static_cast<char>(key)};
  return {Key::Kind::kOther, 0};
}

class CursesScreen : public Screen {
 public:
  explicit CursesScreen(SCREEN* terminal) : terminal_(terminal) {
    set_escdelay(kEscapeDelayMs);
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    curs_set(1);
  }

  ~CursesScreen() override {
    endwin();
    delscreen(terminal_);
  }

  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  void clear_screen() override {
    clear();
    move(0, 0);
    refresh();
  }

  // Text beyond the screen's edge is cut by curses; the screen is all the
  // prompt has, so a small terminal shows less rather than failing the run.
  void write_at(int row, int column, std::string_view text) override {
    mvaddnstr(row, column, text.data(), static_cast<int>(text.size()));
    refresh();
  }

  void add_answer_field(int row, int column, std::string& variable) override {
    field_ = &variable;
    row_ = row;
    column_ = column;
    draw_field(variable, A_REVERSE, 0);
  }

  // The field's rules are AnswerField's; curses only supplies the keys.
  bool read_answer() override {
    if (field_ == nullptr) return true;
    AnswerField field(*field_);
    bool answered = true;
    while (!field.done()) {
      errno = 0;
      int key = getch();
      if (key == ERR) {
        if (errno == EINTR) continue;
        answered = false;  // the terminal is gone
        break;
      }
      field.press(key == kEscape && alt_pressed() ? Key{Key::Kind::kOther, 0}
                                                  : curses_key(key));
      if (!field.done()) draw_field(field.shown(), A_REVERSE, field.cursor());
    }
    if (answered) *field_ = field.shown();
    draw_field(*field_, A_NORMAL, field.cursor());
    field_ = nullptr;
    return answered;
  }

 private:
  // A terminal sends Alt with a key as Esc and the key's bytes in one go:
  // bytes already waiting after an Esc are that key, which types nothing, as
  // on the Windows console. A lone Esc has nothing behind it.
  bool alt_pressed() {
    nodelay(stdscr, TRUE);
    bool more = false;
    while (getch() != ERR) more = true;
    nodelay(stdscr, FALSE);
    return more;
  }

  void draw_field(const std::string& value, attr_t attributes,
                  std::size_t cursor) {
    attron(attributes);
    mvaddnstr(row_, column_, value.data(), static_cast<int>(value.size()));
    attroff(attributes);
    move(row_, column_ + static_cast<int>(cursor));
    refresh();
  }

  SCREEN* terminal_;
  std::string* field_ = nullptr;
  int row_ = 0;
  int column_ = 0;
};

}  // namespace

std::unique_ptr<Screen> open_terminal_screen() {
  // initscr would end the process itself when the terminal is unusable:
  // newterm reports it, and the run falls back to the line screen.
  if (!has_terminal()) return nullptr;
  SCREEN* terminal = newterm(nullptr, stdout, stdin);
  if (terminal == nullptr) return nullptr;
  return std::make_unique<CursesScreen>(terminal);
}

}  // namespace platform
