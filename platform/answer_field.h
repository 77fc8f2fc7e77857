#ifndef TALVOREN_PLATFORM_ANSWER_FIELD_H_
#define TALVOREN_PLATFORM_ANSWER_FIELD_H_

#include <cstddef>
#include <string>

namespace platform {

// One keystroke as the answer field sees it, whatever console it came from.
struct Key {
  enum class Kind {
    kNone,       // no keystroke: a key release, a bare Shift, ...
    kCharacter,  // types `character`
    kEnter,
    kEscape,
    kLeft,
    kRight,
    kOther,      // any other key: Up, Down, function keys, Backspace, Tab
  };
  Kind kind = Kind::kNone;
  char character = 0;
};

// A key event of the Windows console, reduced to what decides the field:
// `virtual_key` is the key's code, `character` the byte it produced in the
// console's code page (0 for keys that produce none). Esc is known by its
// code, whatever character comes with it. Alt with a key types nothing;
// AltGr, which the console reports as Ctrl+Alt, types the character it
// produces.
Key console_key(bool key_down, unsigned short virtual_key,
                unsigned char character, bool alt, bool ctrl);

// The editing rules of a pending answer field, apart from any screen: the
// field is as wide as its initial value and never changes its length. A typed
// character replaces the one under the cursor and moves on; typing past the
// last cell, Enter and Esc end the input; Left and Right move inside the
// field. Other keys leave the field as it is.
class AnswerField {
 public:
  explicit AnswerField(std::string initial);

  void press(const Key& key);

  bool done() const { return done_; }
  // What the field shows now (after Esc: the initial value again).
  const std::string& shown() const { return shown_; }
  // The cell the cursor stands on, from 0; at most width - 1.
  std::size_t cursor() const;

 private:
  std::string initial_;
  std::string shown_;
  std::size_t cursor_ = 0;
  bool done_ = false;
};

}  // namespace platform

#endif  // TALVOREN_PLATFORM_ANSWER_FIELD_H_
