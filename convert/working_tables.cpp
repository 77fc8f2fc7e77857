#include "convert/phases.h"

namespace convert {

void working_tables(platform::Runtime& run) {
  (void)run;
}

}  // namespace convert
