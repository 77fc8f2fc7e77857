#ifndef TALVOREN_PLATFORM_TEXT_H_
#define TALVOREN_PLATFORM_TEXT_H_

#include <string>
#include <string_view>

namespace platform {

// A copy of the same length with each byte mapped through the fixed
// upper-case table: a-z and a fixed set of 8-bit codes.
std::string upper_case(std::string_view text);
unsigned char upper_case_byte(unsigned char byte);

// Removing blanks removes the byte 0x20 only.
std::string_view trim_right(std::string_view text);
std::string_view trim_left(std::string_view text);

}  // namespace platform

#endif  // TALVOREN_PLATFORM_TEXT_H_
