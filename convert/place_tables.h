#ifndef TALVOREN_CONVERT_PLACE_TABLES_H_
#define TALVOREN_CONVERT_PLACE_TABLES_H_

#include <cstdint>
#include <string>

namespace convert {

// The name of place `number` (from 1) in `varname`: "v1", "v2", ... Throws
// Error when the name would not fit the field's 10 characters, which would
// give two places one name.
std::string varname_of(std::uint64_t number);

}  // namespace convert

#endif  // TALVOREN_CONVERT_PLACE_TABLES_H_
