/*
 * Finds Wine and a Windows build of the tools for tests, through environment variables and PATH,
 * and builds the shell command that runs a program under Wine. Because env treats an empty
 * variable as unset, each lookup falls through on empty values.
 */
#include "tests/wine_util.h"

#include <unistd.h>

#include <cstdlib>

namespace testing_util {

namespace fs = std::filesystem;

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<fs::path> find_on_path(const std::string& program) {
  std::string path = env("PATH").value_or("");
  std::size_t start = 0;
  // Using <= also visits the segment after a trailing colon, and end > start skips empty segments,
  // so PATH "/a::/b" tries only /a and /b.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    fs::path candidate = fs::path(path.substr(start, end - start)) / program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<fs::path> windows_exe() {
  std::optional<std::string> exe = env("TALVOREN_WINDOWS_EXE");
  if (!exe || !fs::is_regular_file(*exe)) return std::nullopt;
  return fs::absolute(*exe);
}

// Debian's wine64 alone brings no command on PATH, only its loader.
std::optional<fs::path> wine() {
  if (std::optional<std::string> named = env("TALVOREN_WINE")) return *named;
  for (const char* program : {"wine", "wine64"}) {
    if (std::optional<fs::path> found = find_on_path(program)) return found;
  }
  if (access("/usr/lib/wine/wine64", X_OK) == 0) return "/usr/lib/wine/wine64";
  return std::nullopt;
}

std::string under_wine(const fs::path& exe) {
  return "WINEDEBUG=-all '" + wine()->string() + "' '" + exe.string() + "'";
}

}  // namespace testing_util
