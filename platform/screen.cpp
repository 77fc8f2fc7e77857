/*
 * Picks the run's screen: the terminal screen when one can be opened, otherwise the line screen.
 */
#include "platform/screen.h"

#include "platform/screens.h"

namespace platform {

std::unique_ptr<Screen> open_screen() {
  // A null result means no usable terminal or console, not an error.
  if (std::unique_ptr<Screen> terminal = open_terminal_screen()) return terminal;
  return open_line_screen();
}

}  // namespace platform
