#include "convert/phases.h"

namespace convert {

void place_tables(platform::Runtime& run) {
  (void)run;
}

}  // namespace convert
