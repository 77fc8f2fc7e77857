#ifndef TALVOREN_CONVERT_PLACE_NORMALISATION_H_
#define TALVOREN_CONVERT_PLACE_NORMALISATION_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace convert {

// A place is at most this many bytes; so is what counts of a city part.
inline constexpr std::size_t kPlaceWidth = 80;

// What the place needs of an affiliation, gathered as its bytes come, so that
// an affiliation of any length gives its place without being held whole: the
// first kPlaceWidth bytes of each of the parts between its last commas, how
// many commas it has, and whether "United States" or "Canada" stands in it.
// Leading blanks are no part of the affiliation.
class CityPart {
 public:
  void add(std::string_view bytes);
  // As new, keeping what the texts have taken of memory.
  void clear();
  // Whether a byte other than a blank has come: until then nothing counts.
  bool started() const { return started_; }
  // The city part: the text between the last two commas (before the only
  // one; none without a comma), for the United States and Canada with the
  // part before it and a comma in front when there is such a part. Only its
  // first kPlaceWidth bytes, all that a place can keep of it.
  std::string text() const;

 private:
  void find_words(std::string_view bytes);
  void next_part();
  // The parts by how far they stand from the end: 0 after the last comma,
  // 1 between the last two (before the only one), 2 between the third-last
  // and the second-last.
  const std::string& part(int back) const { return parts_[(current_ + 3 - back) % 3]; }

  bool started_ = false;        // the leading blanks are behind
  int commas_ = 0;              // counted up to 3, all that matters
  std::string parts_[3];        // a ring: a comma moves `current_` on
  int current_ = 0;
  bool north_america_ = false;  // "United States" or "Canada" seen
  char tail_[12];               // the last bytes, for a word across two adds
  std::size_t tail_size_ = 0;
};

// The place of an affiliation from its city part (CityPart::text) and the
// country that loading cut (the text after its last comma): the two joined
// by ", ", cut to kPlaceWidth bytes, or one of the fixed places of the
// rewrite table. Trailing blanks of `country` do not matter.
std::string place_of_city(std::string_view city, std::string_view country);

// The same for an affiliation held whole (trailing blanks do not matter).
std::string place_of(std::string_view affiliation, std::string_view country);

}  // namespace convert

#endif  // TALVOREN_CONVERT_PLACE_NORMALISATION_H_
