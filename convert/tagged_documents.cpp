#include <string>

#include "convert/phases.h"
#include "platform/text.h"

namespace convert {

// One block per document: "PT" and "TI" with its number, "C1" with its first
// affiliation, an indented line for each further one, then an empty line.
void tagged_documents(platform::Runtime& run) {
  clear_everything(run);  // also closes "temp.txt"
  run.open_table("cs");
  run.open_printed_file("data.txt");
  run.set_printed_output(true);
  std::string line;
  while (!run.at_end()) {
    const std::string vnr(run.field("nr"));
    const std::string_view number = platform::trim_right(vnr);
    run.print_line(line.assign("PT ").append(number));
    run.print_line(line.assign("TI ").append(number));
    run.print_line(line.assign("C1 ")
                       .append(platform::trim_right(run.field("cs")))
                       .append("."));
    run.skip_record();
    // The whole 8 bytes are compared: documents 1 and 10 differ.
    while (!run.at_end() && run.field("nr") == vnr) {
      run.print_line(line.assign("   ")
                         .append(platform::trim_right(run.field("cs")))
                         .append("."));
      run.skip_record();
    }
    run.print_line();
  }
  run.close_printed_file();
}

}  // namespace convert
