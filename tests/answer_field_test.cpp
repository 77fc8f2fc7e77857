/*
 * Tests for the one-line answer field and for the mapping of raw console key events. AnswerField
 * starts from an initial text and takes Keys one at a time through press; shown, done and cursor
 * report its state afterwards. The first table feeds each case's keys to a fresh field and
 * compares the final state, and the cursor test follows one field step by step. console_key turns
 * a key event into a Key from five values: down flag, virtual key, reported character, Alt and
 * Ctrl. Its table fixes which events become characters, which become Enter, Escape, Left or Right,
 * and which fall to kOther or kNone.
 */
#include "platform/answer_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Only kCharacter keys carry a byte; every other kind below carries 0, as the console_key table
// also expects.
Key character(char c) { return {Key::Kind::kCharacter, c}; }
const Key kEnter{Key::Kind::kEnter, 0};
const Key kEscape{Key::Kind::kEscape, 0};
const Key kLeft{Key::Kind::kLeft, 0};
const Key kRight{Key::Kind::kRight, 0};
const Key kOther{Key::Kind::kOther, 0};
const Key kNone{Key::Kind::kNone, 0};

// Each case's keys are all pressed, even those after the field is done, and only then are shown
// and done compared.
struct Typing {
  const char* what;
  std::string initial;
  std::vector<Key> keys;
  std::string shown;  // when the input ends, or after the last key
  bool done;
};

TEST(AnswerField, EndsAsTheRetryPromptRequires) {
  // In a one-cell field any character ends the input at once. In a wider field typing overwrites
  // the cell under the cursor and moves right. For example, "abc" with Right, Right, Right (the
  // third is held on the last cell), then Left, x and y gives "axy", and y on the last cell ends
  // it.
  const Typing cases[] = {
      {"a typed character ends the input at once", " ", {character('y')}, "y", true},
      {"an 8-bit character is typed as it is", " ", {character('\xE9')}, "\xE9", true},
      {"Enter with nothing typed keeps the blank", " ", {kEnter}, " ", true},
      {"Enter keeps the last answer", "y", {kEnter}, "y", true},
      {"Esc keeps the last answer", "y", {kEscape}, "y", true},
      {"other keys and releases wait for an answer", " ",
       {kNone, kOther, kLeft, kRight}, " ", false},
      {"... which the next character gives", " ",
       {kOther, kRight, character('n')}, "n", true},
      {"keys after the end change nothing", " ",
       {character('N'), character('q'), kEscape}, "N", true},
      {"a wider field ends when typing passes its last cell", "ab",
       {character('x'), character('y')}, "xy", true},
      {"Enter in a wider field keeps what is typed so far", "ab",
       {character('x'), kEnter}, "xb", true},
      {"Esc in a wider field brings back the initial value", "ab",
       {character('x'), kEscape}, "ab", true},
      {"Left and Right move inside a wider field", "abc",
       {kRight, kRight, kRight, kLeft, character('x'), character('y')}, "axy", true},
  };
  // A fresh field for each case, so no state carries over; the case's description names the
  // failure.
  for (const Typing& typing : cases) {
    AnswerField field(typing.initial);
    for (const Key& key : typing.keys) field.press(key);
    EXPECT_EQ(field.shown(), typing.shown) << typing.what;
    EXPECT_EQ(field.done(), typing.done) << typing.what;
  }
}

TEST(AnswerField, CursorStaysInsideTheField) {
  AnswerField field("abc");
  EXPECT_EQ(field.cursor(), 0u);
  field.press(kLeft);
  EXPECT_EQ(field.cursor(), 0u);
  field.press(character('x'));
  // After x the cursor stands at 1; the first Right reaches the last cell 2 and the second is held
  // there.
  field.press(kRight);
  field.press(kRight);
  EXPECT_EQ(field.cursor(), 2u);
  field.press(character('z'));
  EXPECT_TRUE(field.done());
  EXPECT_EQ(field.cursor(), 2u);  // on the last cell, not beyond it
}

TEST(ConsoleKey, MapsConsoleKeyEvents) {
  constexpr unsigned short kReturn = 0x0D, kEsc = 0x1B, kBack = 0x08,
                           kTab = 0x09, kLeftArrow = 0x25, kRightArrow = 0x27,
                           kUpArrow = 0x26, kF1 = 0x70, kShift = 0x10,
                           kLetterN = 0x4E, kDigit2 = 0x32, kLetterA = 0x41;
  // down false is a release; typed is the byte expected in the Key, 0 for every kind but
  // kCharacter.
  struct Event {
    const char* what;
    bool down;
    unsigned short virtual_key;
    unsigned char character;
    bool alt, ctrl;
    Key::Kind kind;
    char typed;
  };
  // A release is kNone whatever the key, and Esc is known by its virtual key even without a
  // character. Control characters such as Backspace, Tab and Ctrl+A are kOther. Alt alone makes a
  // key kOther, but Alt and Ctrl together, as AltGr reports them, still type the character.
  const Event events[] = {
      {"n pressed", true, kLetterN, 'n', false, false, Key::Kind::kCharacter, 'n'},
      {"N released", false, kLetterN, 'N', false, false, Key::Kind::kNone, 0},
      {"Enter", true, kReturn, '\r', false, false, Key::Kind::kEnter, 0},
      {"Esc", true, kEsc, 0x1B, false, false, Key::Kind::kEscape, 0},
      {"Esc without its character", true, kEsc, 0, false, false, Key::Kind::kEscape, 0},
      {"blank", true, 0x20, ' ', false, false, Key::Kind::kCharacter, ' '},
      {"8-bit letter", true, 0xDE, 0x84, false, false, Key::Kind::kCharacter, '\x84'},
      {"Left", true, kLeftArrow, 0, false, false, Key::Kind::kLeft, 0},
      {"Right", true, kRightArrow, 0, false, false, Key::Kind::kRight, 0},
      {"Up", true, kUpArrow, 0, false, false, Key::Kind::kOther, 0},
      {"F1", true, kF1, 0, false, false, Key::Kind::kOther, 0},
      {"Shift alone", true, kShift, 0, false, false, Key::Kind::kOther, 0},
      {"Backspace", true, kBack, 0x08, false, false, Key::Kind::kOther, 0},
      {"Tab", true, kTab, 0x09, false, false, Key::Kind::kOther, 0},
      {"Ctrl+A", true, kLetterA, 0x01, false, true, Key::Kind::kOther, 0},
      {"Alt+N", true, kLetterN, 'n', true, false, Key::Kind::kOther, 0},
      {"AltGr+2 typing @", true, kDigit2, '@', true, true, Key::Kind::kCharacter, '@'},
  };
  for (const Event& event : events) {
    Key key = console_key(event.down, event.virtual_key, event.character,
                          event.alt, event.ctrl);
    EXPECT_EQ(key.kind, event.kind) << event.what;
    EXPECT_EQ(key.character, event.typed) << event.what;
  }
}

}  // namespace
}  // namespace platform
