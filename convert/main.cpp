/*
 * Runs the whole conversion through talvoren and returns its status; a platform::Error or any
 * std::exception is printed to stderr instead, with exit status 2.
 */
#include <cstdio>
#include <exception>

#include "convert/phases.h"
#include "platform/error.h"

int main() {
  try {
    platform::Runtime run;
    return convert::talvoren(run);
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "talvoren: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "talvoren: %s\n", error.what());
    return 2;
  }
}
