/*
 * Turns Windows console key events into Key values and applies them to an AnswerField whose text
 * keeps its initial width. console_key drops releases, control bytes and plain Alt chords. press
 * overwrites the cell under the cursor and moves on, ending input on Enter, Esc or typing past the
 * last cell; once done, keys are ignored.
 */
#include "platform/answer_field.h"

#include <utility>

namespace platform {

namespace {
constexpr unsigned char kEnterByte = 0x0D;
constexpr unsigned char kEscapeByte = 0x1B;
// The console's virtual-key codes of the keys the field knows by their code.
constexpr unsigned short kEscapeKey = 0x1B;
constexpr unsigned short kLeftKey = 0x25;
constexpr unsigned short kRightKey = 0x27;
}  // namespace

Key console_key(bool key_down, unsigned short virtual_key,
                unsigned char character, bool alt, bool ctrl) {
  // A release gives kNone, which press ignores.
  if (!key_down) return {};
  // Windows gives Esc the character 0x1B, Wine none.
  if (virtual_key == kEscapeKey) return {Key::Kind::kEscape, 0};
  if (character == 0 && virtual_key == kLeftKey) return {Key::Kind::kLeft, 0};
  if (character == 0 && virtual_key == kRightKey) return {Key::Kind::kRight, 0};
  if (character == kEnterByte) return {Key::Kind::kEnter, 0};
  if (character == kEscapeByte) return {Key::Kind::kEscape, 0};
  if (character == 0) return {Key::Kind::kOther, 0};
  // Control bytes (Backspace, Tab, Ctrl+letter) edit nothing in the field.
  if (character < 0x20 || character == 0x7F) return {Key::Kind::kOther, 0};
  // Ctrl+Alt (AltGr) falls through and types its character.
  if (alt && !ctrl) return {Key::Kind::kOther, 0};
  return {Key::Kind::kCharacter, static_cast<char>(character)};
}

AnswerField::AnswerField(std::string initial)
    : initial_(std::move(initial)), shown_(initial_) {}

std::size_t AnswerField::cursor() const {
  if (shown_.empty()) return 0;
  // Typing the last cell leaves cursor_ at the width, e.g. 3 for width 3; this reports 2.
  return cursor_ < shown_.size() ? cursor_ : shown_.size() - 1;
}

void AnswerField::press(const Key& key) {
  if (done_) return;
  switch (key.kind) {
    case Key::Kind::kCharacter:
      // On an empty field nothing is written and the input just ends.
      if (cursor_ < shown_.size()) shown_[cursor_++] = key.character;
      if (cursor_ >= shown_.size()) done_ = true;
      break;
    case Key::Kind::kEnter:
      done_ = true;
      break;
    case Key::Kind::kEscape:
      shown_ = initial_;
      done_ = true;
      break;
    case Key::Kind::kLeft:
      if (cursor_ > 0) --cursor_;
      break;
    case Key::Kind::kRight:
      // Right stops on the last cell, never past it.
      if (cursor_ + 1 < shown_.size()) ++cursor_;
      break;
    case Key::Kind::kNone:
    case Key::Kind::kOther:
      break;
  }
}

}  // namespace platform
