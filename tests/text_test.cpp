/*
 * Tests the platform text helpers: upper_case_byte and upper_case against a full 256-entry table
 * built from ranges, and trim_right and trim_left on blanks, other white space and embedded NULs.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::trim_left;
using platform::trim_right;
using platform::upper_case;
using platform::upper_case_byte;

// Every byte of the code page against the capital it must get; bytes that
// no range names stay as they are.
TEST(UpperCase, MapsEveryByteThroughTheTable) {
  // Bytes first to last map in order onto upper_first onward: 0xE2 to 0xEF become 0xC2 to 0xCF, so
  // 0xE5 gives 0xC5.
  struct Range { int first, last, upper_first; };
  const Range ranges[] = {
      {'a', 'z', 'A'},    {0x81, 0x81, 0x9A}, {0x82, 0x82, 0x90},
      {0x84, 0x84, 0x8E}, {0x86, 0x86, 0x8F}, {0x87, 0x87, 0x80},
      {0x91, 0x91, 0x92}, {0x94, 0x94, 0x99}, {0xA4, 0xA4, 0xA5},
      {0xE0, 0xE0, 0xC0}, {0xE2, 0xEF, 0xC2}, {0xF1, 0xF6, 0xD1},
      {0xF8, 0xF8, 0xD8}, {0xFA, 0xFE, 0xDA},
  };
  int expected[256];
  // Every byte starts as its own capital; the ranges then overwrite theirs.
  for (int byte = 0; byte < 256; ++byte) expected[byte] = byte;
  for (const Range& range : ranges)
    for (int byte = range.first; byte <= range.last; ++byte)
      expected[byte] = range.upper_first + (byte - range.first);

  std::string all;
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(upper_case_byte(static_cast<unsigned char>(byte)), expected[byte])
        << "byte 0x" << std::hex << byte;
    all.push_back(static_cast<char>(byte));
  }
  std::string upper = upper_case(all);
  // The string holds a NUL at byte 0, so its full length shows that upper_case does not stop at
  // it.
  ASSERT_EQ(upper.size(), 256u);
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(static_cast<unsigned char>(upper[byte]), expected[byte])
        << "byte 0x" << std::hex << byte;
}

TEST(UpperCase, LeavesTheBytesWithoutCapitalAlone) {
  EXPECT_EQ(upper_case("\xE1\xF0\xF7\xF9\xFF"), "\xE1\xF0\xF7\xF9\xFF");
  // Capitals that the table produces map to themselves, so upper-casing twice changes nothing
  // more.
  EXPECT_EQ(upper_case("\x9A\x90\xC0\xDE"), "\x9A\x90\xC0\xDE");
  EXPECT_EQ(upper_case(""), "");
}

// Only 0x20 is a blank: tabs, NULs and the 8-bit blank 0xFF stay.
TEST(Trim, RemovesTheByte0x20Only) {
  struct Case { std::string text, right, left; };
  const Case cases[] = {
      {"", "", ""},
      {"   ", "", ""},
      {"a", "a", "a"},
      {"  a b  ", "  a b", "a b  "},
      {"\ta\t", "\ta\t", "\ta\t"},
      {" \t ", " \t", "\t "},
      {std::string(" x\0 ", 4), std::string(" x\0", 3), std::string("x\0 ", 3)},
      {" \xFF ", " \xFF", "\xFF "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_right(c.text), c.right) << '"' << c.text << '"';
    EXPECT_EQ(trim_left(c.text), c.left) << '"' << c.text << '"';
  }
}

}  // namespace
