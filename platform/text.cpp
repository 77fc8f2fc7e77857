#include "platform/text.h"

#include <array>
#include <cstring>

namespace platform {

namespace {

// The code page's lower-case letters and their capitals. Bytes without a
// capital (0xE1, 0xF0, 0xF7, 0xF9, 0xFF among them) map to themselves.
constexpr std::array<unsigned char, 256> make_upper_table() {
  std::array<unsigned char, 256> table{};
  for (int byte = 0; byte < 256; ++byte)
    table[byte] = static_cast<unsigned char>(byte);
  for (int byte = 'a'; byte <= 'z'; ++byte)
    table[byte] = static_cast<unsigned char>(byte - 'a' + 'A');
  table[0x81] = 0x9A;
  table[0x82] = 0x90;
  table[0x84] = 0x8E;
  table[0x86] = 0x8F;
  table[0x87] = 0x80;
  table[0x91] = 0x92;
  table[0x94] = 0x99;
  table[0xA4] = 0xA5;
  table[0xE0] = 0xC0;
  for (int byte = 0xE2; byte <= 0xEF; ++byte)
    table[byte] = static_cast<unsigned char>(byte - 0x20);
  for (int byte = 0xF1; byte <= 0xF6; ++byte)
    table[byte] = static_cast<unsigned char>(byte - 0x20);
  table[0xF8] = 0xD8;
  for (int byte = 0xFA; byte <= 0xFE; ++byte)
    table[byte] = static_cast<unsigned char>(byte - 0x20);
  return table;
}

constexpr std::array<unsigned char, 256> kUpper = make_upper_table();

}  // namespace

unsigned char upper_case_byte(unsigned char byte) { return kUpper[byte]; }

std::string upper_case(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    c = static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
  return upper;
}

std::string_view trim_right(std::string_view text) {
  // Table fields are mostly padding ("line" is 20,704 bytes wide): skip the
  // blanks a word at a time before the byte-wise search.
  static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (text.size() >= 8 &&
         std::memcmp(text.data() + text.size() - 8, kBlanks, 8) == 0) {
    text.remove_suffix(8);
  }
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? text.substr(0, 0)
                                       : text.substr(0, end + 1);
}

std::string_view trim_left(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? text.substr(text.size())
                                         : text.substr(start);
}

}  // namespace platform
