#ifndef TALVOREN_PLATFORM_SCREENS_H_
#define TALVOREN_PLATFORM_SCREENS_H_

#include <memory>

#include "platform/screen.h"

namespace platform {

// The full-screen console of this system, or null when the run has none
// (standard input or output redirected, or no usable terminal type). One
// implementation per console library.
std::unique_ptr<Screen> open_terminal_screen();

// Lines on standard error, answers read as lines from standard input: the
// prompt still works in a pipe or a batch job.
std::unique_ptr<Screen> open_line_screen();

}  // namespace platform

#endif  // TALVOREN_PLATFORM_SCREENS_H_
