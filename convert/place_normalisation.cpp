#include "convert/place_normalisation.h"

#include <algorithm>
#include <cstring>

#include "convert/line_loading.h"
#include "convert/phases.h"
#include "platform/text.h"

namespace convert {

namespace {

// Either word anywhere in an affiliation keeps the state in its place.
constexpr std::string_view kUnitedStates = "United States";
constexpr std::string_view kCanada = "Canada";

// Places that are always spelled one way: a place whose upper-cased copy
// contains every word of a row becomes the row's place; the first row wins.
struct Rewrite {
  std::string_view word;
  std::string_view second_word;  // empty when the row has one word
  std::string_view place;
};
constexpr Rewrite kRewrites[] = {
    {"GARCHING", "", "Garching bei Muenchen, Germany"},
    {"MULTHEIM", "", "Mulheim, Germany"},
    {"MAINZ", "", "Mayence, Germany"},
    {"WURZBURG", "", "Wuerzburg, Germany"},
    {"BILT", "NETHERL", "De Bilt, Netherlands"},
    {"VIENNA", "AUSTRALIA", "Vienna, Austria"},
};

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

bool names_north_america(std::string_view text) {
  return contains(text, kUnitedStates) || contains(text, kCanada);
}

void append_up_to_width(std::string& part, std::string_view bytes) {
  if (part.size() < kPlaceWidth) part.append(bytes.substr(0, kPlaceWidth - part.size()));
}

}  // namespace

void CityPart::add(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!started_) {
    bytes = platform::trim_left(bytes);
    if (bytes.empty()) return;
    started_ = true;
  }
  find_words(bytes);
  // Only the last three commas of these bytes can end a part that counts.
  std::size_t commas[3];
  std::size_t count = 0;
  const char* const end = bytes.data() + bytes.size();
  for (const char* at = bytes.data();; ++count) {
    at = static_cast<const char*>(std::memchr(at, ',', static_cast<std::size_t>(end - at)));
    if (at == nullptr) break;
    commas[count % 3] = static_cast<std::size_t>(at - bytes.data());
    ++at;
  }
  std::size_t begin = 0;
  for (std::size_t i = count < 3 ? 0 : count - 3; i < count; ++i) {
    const std::size_t comma = commas[i % 3];
    append_up_to_width(parts_[current_], bytes.substr(begin, comma - begin));
    next_part();
    begin = comma + 1;
  }
  append_up_to_width(parts_[current_], bytes.substr(begin));
}

void CityPart::clear() {
  started_ = false;
  commas_ = 0;
  for (std::string& text : parts_) text.clear();
  north_america_ = false;
  tail_size_ = 0;
}

void CityPart::next_part() {
  if (commas_ < 3) ++commas_;
  current_ = (current_ + 1) % 3;
  parts_[current_].clear();
}

void CityPart::find_words(std::string_view bytes) {
  if (north_america_) return;
  // A word can begin in one add and end in the next: the bytes kept of the
  // one before, with the first of these, hold every such word.
  constexpr std::size_t kTailWidth = sizeof tail_;
  static_assert(kTailWidth + 1 == kUnitedStates.size());
  if (tail_size_ > 0) {
    char across[2 * kTailWidth];
    const std::size_t head = std::min(bytes.size(), kTailWidth);
    std::memcpy(across, tail_, tail_size_);
    std::memcpy(across + tail_size_, bytes.data(), head);
    if (names_north_america(std::string_view(across, tail_size_ + head))) {
      north_america_ = true;
      return;
    }
  }
  if (names_north_america(bytes)) {
    north_america_ = true;
    return;
  }
  if (bytes.size() >= kTailWidth) {
    std::memcpy(tail_, bytes.data() + bytes.size() - kTailWidth, kTailWidth);
    tail_size_ = kTailWidth;
    return;
  }
  const std::size_t kept = std::min(tail_size_, kTailWidth - bytes.size());
  std::memmove(tail_, tail_ + tail_size_ - kept, kept);
  std::memcpy(tail_ + kept, bytes.data(), bytes.size());
  tail_size_ = kept + bytes.size();
}

std::string CityPart::text() const {
  if (commas_ == 0) return {};
  // Here the part before the city part is the city, and the city part the
  // state or province: keep both.
  if (commas_ >= 3 && north_america_) return part(2) + "," + part(1);
  return part(1);
}

std::string place_of_city(std::string_view city, std::string_view country) {
  std::string joined(city.substr(0, kPlaceWidth));
  joined += ", ";
  joined += platform::trim_right(country);
  // Cut first: a leading blank counts against the width.
  std::string_view vcountry =
      platform::trim_left(std::string_view(joined).substr(0, kPlaceWidth));
  if (!vcountry.empty() && vcountry.front() == ',') {
    vcountry = platform::trim_left(vcountry.substr(1));
  }

  const std::string upper = platform::upper_case(vcountry);
  for (const Rewrite& rewrite : kRewrites) {
    if (contains(upper, rewrite.word) &&
        (rewrite.second_word.empty() || contains(upper, rewrite.second_word))) {
      return std::string(rewrite.place);
    }
  }
  return std::string(vcountry);
}

std::string place_of(std::string_view affiliation, std::string_view country) {
  CityPart city;
  city.add(affiliation);
  return place_of_city(city.text(), country);
}

// Loading made each place from the whole affiliation, of which "cs" keeps
// only the first bytes, and left it in `country2`: here it takes the place
// of the country too, and the blank affiliations go.
void place_normalisation(platform::Runtime& run) {
  run.select_area(1);
  run.move_first();
  while (!run.at_end()) {
    const std::string place(run.field("country2"));
    // A blank affiliation still gets its place; the pack removes it.
    if (is_blank(run.field("cs"))) run.mark_deleted();
    run.assign_field("country", place);
    run.skip_record();
  }
  run.pack_table();
}

}  // namespace convert
