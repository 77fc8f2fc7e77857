#include "convert/phases.h"

namespace convert {

void export_copy(platform::Runtime& run) {
  (void)run;
}

}  // namespace convert
