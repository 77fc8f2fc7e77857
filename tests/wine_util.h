#ifndef TALVOREN_TESTS_WINE_UTIL_H_
#define TALVOREN_TESTS_WINE_UTIL_H_

#include <filesystem>
#include <optional>
#include <string>

namespace testing_util {

// The environment variable `name`, when set and not empty.
std::optional<std::string> env(const char* name);
// The executable `program` in a folder of PATH.
std::optional<std::filesystem::path> find_on_path(const std::string& program);
// The talvoren.exe that TALVOREN_WINDOWS_EXE names, when it is a file; the
// Windows build of the test tools lies beside it.
std::optional<std::filesystem::path> windows_exe();
// Wine's loader: TALVOREN_WINE, else found on PATH or where Debian puts it.
std::optional<std::filesystem::path> wine();
// The shell command line that runs the Windows program `exe` under Wine,
// without Wine's own messages. REQUIRES: wine() finds Wine.
std::string under_wine(const std::filesystem::path& exe);

}  // namespace testing_util

#endif  // TALVOREN_TESTS_WINE_UTIL_H_
