#include <string>

#include "convert/phases.h"
#include "platform/byte_stream.h"

namespace convert {

namespace {

constexpr char kInput[] = "scopus.csv";

}  // namespace

// While the export is missing, says so and asks whether to look again; the
// answer N ends the run. Nothing reaches the screen when the export is there.
InputCheck input_check(platform::Runtime& run) {
  if (!platform::file_exists(kInput)) {
    std::string v1 = " ";
    platform::Screen& screen = run.screen();
    screen.clear_screen();
    for (;;) {
      screen.write_at(10, 10, " There is no file scopus.csv");
      screen.write_at(11, 10, " Retry? (Y/N) ");
      // One column after the prompt: column 24 stays blank.
      screen.add_answer_field(11, 25, v1);
      if (!screen.read_answer()) return InputCheck::kNoAnswer;
      if (v1 == "n" || v1 == "N") return InputCheck::kDeclined;
      if (platform::file_exists(kInput)) break;
    }
  }
  run.set_console_output(false);
  return InputCheck::kConvert;
}

}  // namespace convert
