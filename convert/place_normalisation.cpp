#include "convert/phases.h"

namespace convert {

void place_normalisation(platform::Runtime& run) {
  (void)run;
}

}  // namespace convert
