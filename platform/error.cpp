/*
 * Builds an Error whose reason is strerror's text for the given number.
 */
#include "platform/error.h"

#include <cstring>

namespace platform {

Error system_error(const std::string& operation, const std::string& file,
                   int error_number) {
  return Error(operation, file, std::strerror(error_number));
}

}  // namespace platform
