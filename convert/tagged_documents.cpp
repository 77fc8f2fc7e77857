#include "convert/phases.h"

namespace convert {

void tagged_documents(platform::Runtime& run) {
  (void)run;
}

}  // namespace convert
