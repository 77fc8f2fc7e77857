#ifndef TALVOREN_CONVERT_LINE_LOADING_H_
#define TALVOREN_CONVERT_LINE_LOADING_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/place_normalisation.h"
#include "platform/os_file.h"

namespace convert {

// Widths of the "line" field and of the fields an affiliation is cut to.
inline constexpr std::size_t kLineWidth = 480 + 256 * 79;
inline constexpr std::size_t kCsWidth = 254;
inline constexpr std::size_t kCountryWidth = 80;
// The largest values that `nr` (8 characters) and `csnr` (4 digits) hold.
inline constexpr std::int64_t kMaxDocument = 99'999'999;
inline constexpr std::size_t kMaxPosition = 9'999;

// The blank test: a line (from its first comma on) or an affiliation is
// passed over when, without its trailing blanks, it is empty or begins with a
// control byte (below 0x20). `length` counts the bytes without those blanks.
constexpr bool is_blank(std::uint64_t length, unsigned char first_byte) {
  return length == 0 || first_byte < 0x20;
}
bool is_blank(std::string_view text);

// Keeps a stored `line` value from its first comma on, blank-padded to its
// width again; a value without a comma stays as it is.
void cut_at_first_comma(std::string& line);

// One affiliation as the "cs" record gets it: `cs` and `country` already cut
// to their widths and left-trimmed, and the place made from the whole
// affiliation.
struct Affiliation {
  std::string cs;
  std::string country;
  std::string place;
  bool operator==(const Affiliation&) const = default;
};

// Takes the affiliations of a line one at a time, in their order, with
// their parts as for Affiliation. The views last only for the call.
using AffiliationSink = std::function<void(
    std::string_view cs, std::string_view country, std::string_view place)>;

// No such position.
inline constexpr std::uint64_t kNone = ~std::uint64_t{0};

// Splits the affiliation list of one line into affiliations, from chunks of
// any size: a line of any length is split without being held whole. The
// list is split at its first ";" for as long as what is left of it, the
// piece before that ";" included, holds a double quote; the pieces split off
// lose their double quotes, the last piece has a blank for each.
class AffiliationSplitter {
 public:
  // `last_quote`: the position (from 0) of the list's last double quote,
  // kNone when it has none.
  AffiliationSplitter(std::uint64_t last_quote, const AffiliationSink& take);
  void feed(std::string_view text);
  // Hands over the last piece. REQUIRES: called once, after the last feed.
  void finish();

 private:
  // What the record keeps of one piece, gathered as its bytes come: its
  // first kCsWidth bytes, and the first kCountryWidth bytes after its last
  // comma (from its start while it has none).
  struct Parts {
    std::string cs;
    std::string country;
    void add(std::string_view bytes);
    void clear();
  };

  void add(std::string_view bytes);
  void hand_over(const Parts& parts, const CityPart& city);
  void start_piece();

  const std::uint64_t last_quote_;
  const AffiliationSink take_;
  std::uint64_t position_ = 0;  // of the next byte fed
  bool after_split_ = false;    // passing the blanks that follow a ";"
  bool splitting_ = false;      // the piece ends at its first ";"
  bool quoted_ = false;         // the piece has held a double quote
  Parts unquoted_;              // the piece without its double quotes
  Parts blanked_;               // with a blank for each; kept once quoted_
  // What the place needs of the piece, in the same two forms. The city
  // part passes leading blanks by, so the forms part only at a double quote
  // after the piece's first other byte.
  CityPart city_;
  CityPart blanked_city_;       // kept once city_parted_
  bool city_parted_ = false;
};

// Where the affiliation list of a line lies, and all that the blank test and
// the split need to know of the line before they read it. Positions count
// from the line's start.
struct LineShape {
  std::uint64_t start = 0;         // the first comma; 0 when there is none
  std::uint64_t length = 0;        // without the line end and trailing blanks
  std::uint64_t last_quote = kNone;
  unsigned char start_byte = 0;    // the byte at `start`, when start < length

  bool blank() const;
  // The list: the line after the byte at `start` (the comma of the cut, or
  // the line's own first byte), up to `length`.
  std::uint64_t list_begin() const { return start + 1; }
  // Where the list's last double quote stands in the list, kNone when the
  // list has none.
  std::uint64_t list_last_quote() const;
};

// The shape of a stored `line` value, already cut at its first comma.
LineShape shape_of(std::string_view stored);

// Splits one stored `line` value (after the cut at its first comma) and hands
// its affiliations to `take`. False, and nothing handed over, when the line
// is blank and passed over; otherwise at least one affiliation, maybe an
// empty one.
bool split_affiliations(std::string_view line, const AffiliationSink& take);
// The same, as a list: empty for a blank line.
std::vector<Affiliation> split_line(std::string_view line);

// A line of "scopus.txt" that is longer than the field, as read whole from
// the file.
struct WholeLine {
  std::uint64_t offset = 0;  // of the line in the file
  LineShape shape;
};

// Reads the line that begins at `offset` of `file` up to its line feed (or
// the end of the file), a block at a time.
WholeLine read_whole_line(platform::OsFile& file, std::uint64_t offset);
// Splits a line read by read_whole_line, from the file, as split_affiliations
// splits a stored value, with the same result.
bool split_whole_line(platform::OsFile& file, const WholeLine& line,
                      const AffiliationSink& take);

// Throw Error naming line `line_number` of "scopus.csv" when the document
// there has a number that does not fit `nr`, or more affiliations than
// `csnr` can number.
void check_document_number(std::int64_t document, std::uint64_t line_number);
void check_affiliation_count(std::size_t affiliations,
                             std::uint64_t line_number);

}  // namespace convert

#endif  // TALVOREN_CONVERT_LINE_LOADING_H_
