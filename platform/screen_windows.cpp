#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "platform/answer_field.h"
#include "platform/screens.h"

namespace platform {

namespace {

// The retry prompt on the Windows console. It draws on a screen buffer of its
// own, so that the console shows again what it showed before once the screen
// is closed; the key rules of the field are AnswerField's.
class ConsoleScreen : public Screen {
 public:
  ConsoleScreen(HANDLE input, HANDLE previous, HANDLE buffer, WORD normal)
      : input_(input), previous_(previous), buffer_(buffer), normal_(normal) {
    // The answer field in reverse video of the normal colour.
    field_ = static_cast<WORD>(((normal & 0x0F) << 4) | ((normal & 0xF0) >> 4));
  }

  ~ConsoleScreen() override {
    SetConsoleActiveScreenBuffer(previous_);
    CloseHandle(buffer_);
  }

  void clear_screen() override {
    COORD size = buffer_size();
    DWORD cells = static_cast<DWORD>(size.X) * static_cast<DWORD>(size.Y);
    DWORD written = 0;
    FillConsoleOutputCharacterA(buffer_, ' ', cells, COORD{0, 0}, &written);
    FillConsoleOutputAttribute(buffer_, normal_, cells, COORD{0, 0}, &written);
    SetConsoleCursorPosition(buffer_, COORD{0, 0});
  }

  void write_at(int row, int column, std::string_view text) override {
    std::size_t shown = put(row, column, text, normal_);
    move_cursor(row, column + static_cast<int>(shown));
  }

  void add_answer_field(int row, int column, std::string& variable) override {
    field_row_ = row;
    field_column_ = column;
    variable_ = &variable;
    put(row, column, variable, field_);
    move_cursor(row, column);
  }

  bool read_answer() override {
    if (variable_ == nullptr) return true;
    AnswerField field(*variable_);
    while (!field.done()) {
      INPUT_RECORD record;
      DWORD count = 0;
      if (!ReadConsoleInputA(input_, &record, 1, &count)) {
        variable_ = nullptr;
        return false;
      }
      if (count == 0 || record.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
      DWORD state = event.dwControlKeyState;
      Key key = console_key(
          event.bKeyDown != FALSE, event.wVirtualKeyCode,
          static_cast<unsigned char>(event.uChar.AsciiChar),
          (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
          (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0);
      // A key held down comes as one event with a repeat count.
      for (WORD i = 0; i < std::max<WORD>(event.wRepeatCount, 1); ++i)
        field.press(key);
      put(field_row_, field_column_, field.shown(), field_);
      move_cursor(field_row_, field_column_ + static_cast<int>(field.cursor()));
    }
    *variable_ = field.shown();
    // Answered: the field is no longer pending and loses its colour.
    put(field_row_, field_column_, *variable_, normal_);
    move_cursor(field_row_, field_column_ + static_cast<int>(variable_->size()));
    variable_ = nullptr;
    return true;
  }

 private:
  COORD buffer_size() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(buffer_, &info)) return COORD{80, 25};
    return info.dwSize;
  }

  // Writes what fits on the row from that cell on; returns how much that is.
  std::size_t put(int row, int column, std::string_view text, WORD colour) {
    COORD size = buffer_size();
    if (row < 0 || row >= size.Y || column < 0 || column >= size.X) return 0;
    std::size_t room = static_cast<std::size_t>(size.X - column);
    std::size_t n = std::min(text.size(), room);
    COORD at{static_cast<SHORT>(column), static_cast<SHORT>(row)};
    DWORD written = 0;
    WriteConsoleOutputCharacterA(buffer_, text.data(), static_cast<DWORD>(n),
                                 at, &written);
    FillConsoleOutputAttribute(buffer_, colour, static_cast<DWORD>(n), at,
                               &written);
    return n;
  }

  void move_cursor(int row, int column) {
    COORD size = buffer_size();
    COORD at{static_cast<SHORT>(std::clamp(column, 0, size.X - 1)),
             static_cast<SHORT>(std::clamp(row, 0, size.Y - 1))};
    SetConsoleCursorPosition(buffer_, at);
  }

  HANDLE input_;
  HANDLE previous_;
  HANDLE buffer_;
  WORD normal_;
  WORD field_;
  std::string* variable_ = nullptr;
  int field_row_ = 0;
  int field_column_ = 0;
};

}  // namespace

// Only when standard input and output are both the Windows console: a
// redirected run gets the line screen.
std::unique_ptr<Screen> open_terminal_screen() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (input == nullptr || input == INVALID_HANDLE_VALUE ||
      output == nullptr || output == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input, &mode) ||
      !GetConsoleScreenBufferInfo(output, &info)) {
    return nullptr;
  }
  HANDLE buffer = CreateConsoleScreenBuffer(
      GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) return nullptr;
  // As large as the window, so that row 10 is row 10 of what the user sees.
  COORD window{
      static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
      static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
  SetConsoleScreenBufferSize(buffer, window);
  if (!SetConsoleActiveScreenBuffer(buffer)) {
    CloseHandle(buffer);
    return nullptr;
  }
  return std::make_unique<ConsoleScreen>(input, output, buffer,
                                         info.wAttributes);
}

}  // namespace platform
