#include "convert/place_normalisation.h"

#include "convert/line_loading.h"
#include "convert/phases.h"
#include "platform/text.h"

namespace convert {

namespace {

constexpr std::size_t kPlaceWidth = 80;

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

// Empty when the text has no comma.
std::string_view before_last_comma(std::string_view text) {
  std::size_t comma = text.rfind(',');
  return comma == std::string_view::npos ? std::string_view{}
                                         : text.substr(0, comma);
}

// REQUIRES: text holds a comma.
std::string_view after_last_comma(std::string_view text) {
  return text.substr(text.rfind(',') + 1);
}

}  // namespace

std::string place_of(std::string_view cs, std::string_view country) {
  std::string_view vcity = before_last_comma(cs);
  std::string city_part(vcity);
  if (contains(vcity, ",")) {
    std::string_view vrest = before_last_comma(vcity);
    city_part = after_last_comma(vcity);
    // Here the part before the city part is the city, and the city part the
    // state or province: keep both.
    if ((contains(cs, "United States") || contains(cs, "Canada")) &&
        contains(vrest, ",")) {
      city_part = std::string(after_last_comma(vrest)) + "," + city_part;
    }
  }

  std::string joined = city_part + ", ";
  joined += platform::trim_right(country);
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
  return std::string(vcountry.substr(0, kPlaceWidth));
}

void place_normalisation(platform::Runtime& run) {
  run.select_area(1);
  run.move_first();
  while (!run.at_end()) {
    const std::string cs(run.field("cs"));
    const std::string place = place_of(cs, run.field("country"));
    // A blank affiliation still gets its place; the pack removes it.
    if (is_blank(cs)) run.mark_deleted();
    run.assign_field("country", place);
    run.assign_field("country2", place);
    run.skip_record();
  }
  run.pack_table();
}

}  // namespace convert
