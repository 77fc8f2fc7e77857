#include <cstdio>

#include "convert/phases.h"
#include "platform/os_file.h"

namespace convert {

void clear_everything(platform::Runtime& run) {
  run.close_all_tables();
  run.close_screen();
  run.close_printed_file();
}

int talvoren(platform::Runtime& run) {
  switch (input_check(run)) {
    case InputCheck::kConvert:
      break;
    case InputCheck::kDeclined:
      clear_everything(run);
      return 0;
    case InputCheck::kNoAnswer:
      clear_everything(run);
      std::fputs("talvoren: there is no file scopus.csv\n", stderr);
      return 1;
  }
  // The export is only ever read: no file that the run writes may be it,
  // under any name. It stays open until the run ends, so that what is kept
  // is what the copy reads, even when its name is given to another file.
  const platform::KeepUnchanged keep_export("scopus.csv");
  // Nor may two files that the run writes be one: writing the second would
  // empty the first, which a later phase may still read.
  const platform::KeepOutputsApart keep_outputs_apart;
  export_copy(run, keep_export);
  working_tables(run);
  line_loading(run);
  place_normalisation(run);
  distinct_places(run);
  place_tables(run);
  city_lists(run);
  tagged_documents(run);
  clear_everything(run);
  return 0;
}

}  // namespace convert
