#include "convert/phases.h"

namespace convert {

InputCheck input_check(platform::Runtime& run) {
  (void)run;
  return InputCheck::kConvert;
}

}  // namespace convert
