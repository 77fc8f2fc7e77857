#include "convert/phases.h"

namespace convert {

void line_loading(platform::Runtime& run) {
  (void)run;
}

}  // namespace convert
