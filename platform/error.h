#ifndef TALVOREN_PLATFORM_ERROR_H_
#define TALVOREN_PLATFORM_ERROR_H_

#include <stdexcept>
#include <string>

namespace platform {

// A failed file, table or index operation. It travels up unchanged and is
// printed once by main as "talvoren: cannot create cs.dbf: Permission denied".
class Error : public std::runtime_error {
 public:
  // operation: a verb phrase such as "cannot create"; file: the name as the
  // run uses it; reason: the system's words, or ours for a malformed file.
  Error(const std::string& operation, const std::string& file,
        const std::string& reason)
      : std::runtime_error(operation + " " + file + ": " + reason) {}
};

// The Error for a failed system call, with the reason taken from errno.
Error system_error(const std::string& operation, const std::string& file,
                   int error_number);

}  // namespace platform

#endif  // TALVOREN_PLATFORM_ERROR_H_
