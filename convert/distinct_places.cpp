#include "convert/phases.h"

namespace convert {

void distinct_places(platform::Runtime& run) {
  (void)run;
}

}  // namespace convert
