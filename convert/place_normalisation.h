#ifndef TALVOREN_CONVERT_PLACE_NORMALISATION_H_
#define TALVOREN_CONVERT_PLACE_NORMALISATION_H_

#include <string>
#include <string_view>

namespace convert {

// The place of one affiliation, at most 80 characters: its city part and
// country joined by ", " (with the part before the city for the United States
// and Canada), or one of the fixed places of the rewrite table.
// `cs` is the affiliation (trailing blanks do not matter); `country` the text
// that loading left after its last comma.
std::string place_of(std::string_view cs, std::string_view country);

}  // namespace convert

#endif  // TALVOREN_CONVERT_PLACE_NORMALISATION_H_
