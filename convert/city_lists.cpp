#include "convert/phases.h"

namespace convert {

void city_lists(platform::Runtime& run) {
  (void)run;
}

}  // namespace convert
