#ifndef TALVOREN_CONVERT_LINE_LOADING_H_
#define TALVOREN_CONVERT_LINE_LOADING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

// Widths of the "line" field and of the fields an affiliation is cut to.
inline constexpr std::size_t kLineWidth = 480 + 256 * 79;
inline constexpr std::size_t kCsWidth = 254;
inline constexpr std::size_t kCountryWidth = 80;
// The largest values that `nr` (8 characters) and `csnr` (4 digits) hold.
inline constexpr std::int64_t kMaxDocument = 99'999'999;
inline constexpr std::size_t kMaxPosition = 9'999;

// A text is blank when, without its trailing blanks, it is empty or begins
// with a control byte (below 0x20).
bool is_blank(std::string_view text);

// Keeps a stored `line` value from its first comma on, blank-padded to its
// width again; a value without a comma stays as it is.
void cut_at_first_comma(std::string& line);

// One affiliation as the "cs" record gets it: `cs` and `country` already cut
// to their widths and left-trimmed.
struct Affiliation {
  std::string cs;
  std::string country;
  bool operator==(const Affiliation&) const = default;
};

// The affiliations of one stored `line` value (after the cut at its first
// comma), in their order. Empty when the line is blank and passed over;
// otherwise at least one affiliation, maybe an empty one.
std::vector<Affiliation> split_line(std::string_view line);

// Throw Error naming line `line_number` of "scopus.csv" when the document
// there has a number that does not fit `nr`, or more affiliations than
// `csnr` can number.
void check_document_number(std::int64_t document, std::uint64_t line_number);
void check_affiliation_count(std::size_t affiliations,
                             std::uint64_t line_number);

}  // namespace convert

#endif  // TALVOREN_CONVERT_LINE_LOADING_H_
