// Feeds arbitrary bytes to the text work of a run that touches no file: the
// conversion of the export, the split of one line into affiliations, and the
// place of one affiliation. Besides what the sanitizers catch, it checks the
// promises each of them makes for any input, and checks the split and the
// places against the rules written once more below, plainly, on whole texts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convert/export_copy.h"
#include "convert/line_loading.h"
#include "convert/place_normalisation.h"
#include "platform/text.h"

namespace {

void check(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", promise);
  std::abort();
}

// The converted export, read in chunks of kChunkSize as the run reads it,
// with the full chunks handed over `step` bytes at a time.
std::string converted(std::string_view input, std::size_t step) {
  const std::size_t full = input.size() / convert::kChunkSize * convert::kChunkSize;
  convert::ExportConverter converter;
  std::string out;
  for (std::size_t at = 0; at < full; at += step)
    converter.convert(input.substr(at, std::min(step, full - at)), out);
  converter.finish(input.substr(full), out);
  return out;
}

void export_copy(std::string_view input) {
  const std::string whole = converted(input, convert::kChunkSize);
  // Where the chunks end must not change the text.
  check(converted(input, 1) == whole, "the same text whatever the chunks");
  check(converted(input, 7) == whole, "the same text whatever the chunks");

  check(std::count(whole.begin(), whole.end(), '\n') ==
            std::count(input.begin(), input.end(), '\n'),
        "every line feed stays and none is added");
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (whole[i] == '\n') check(i > 0 && whole[i - 1] == '\r', "a CR before every LF");
  }
}

// The affiliations of a stored line fed to the splitter `step` bytes at a
// time, as a line longer than the field is read from its file.
std::vector<convert::Affiliation> split_in_steps(std::string_view line, std::size_t step) {
  std::vector<convert::Affiliation> affiliations;
  const convert::LineShape shape = convert::shape_of(line);
  if (shape.blank()) return affiliations;
  convert::AffiliationSplitter splitter(
      shape.list_last_quote(),
      [&](std::string_view cs, std::string_view country, std::string_view place) {
        affiliations.push_back({std::string(cs), std::string(country), std::string(place)});
      });
  const std::string_view list = line.substr(shape.list_begin(), shape.length - shape.list_begin());
  for (std::size_t at = 0; at < list.size(); at += step) splitter.feed(list.substr(at, step));
  splitter.finish();
  return affiliations;
}

// ---- The rules once more, written plainly on whole texts --------------------
// What the run must give, made without its streaming: each piece held whole,
// each rule applied as it reads.

std::string plain_trim_right(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string plain_trim_left(std::string text) {
  std::size_t blanks = 0;
  while (blanks < text.size() && text[blanks] == ' ') ++blanks;
  return text.substr(blanks);
}

bool plain_blank(const std::string& text) {
  const std::string kept = plain_trim_right(text);
  return kept.empty() || static_cast<unsigned char>(kept[0]) < 0x20;
}

bool holds(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// Before and after the last comma; before is empty without a comma.
std::string before_last_comma(const std::string& text) {
  const std::size_t comma = text.rfind(',');
  return comma == std::string::npos ? std::string() : text.substr(0, comma);
}

std::string after_last_comma(const std::string& text) {
  const std::size_t comma = text.rfind(',');
  return comma == std::string::npos ? text : text.substr(comma + 1);
}

std::string plain_upper(std::string text) {
  for (char& c : text) c = static_cast<char>(platform::upper_case_byte(static_cast<unsigned char>(c)));
  return text;
}

std::string plain_place(const std::string& affiliation, const std::string& country) {
  std::string vcity = before_last_comma(affiliation);
  if (holds(vcity, ",")) {
    std::string vrest = before_last_comma(vcity);
    vcity = after_last_comma(vcity);
    if ((holds(affiliation, "United States") || holds(affiliation, "Canada")) &&
        holds(vrest, ",")) {
      vcity = after_last_comma(vrest) + "," + vcity;
    }
  }
  std::string vcountry = plain_trim_left((vcity + ", " + plain_trim_right(country)).substr(0, 80));
  if (!vcountry.empty() && vcountry[0] == ',') vcountry = plain_trim_left(vcountry.substr(1));
  const struct {
    const char* first;
    const char* second;
    const char* place;
  } rows[] = {
      {"GARCHING", nullptr, "Garching bei Muenchen, Germany"},
      {"MULTHEIM", nullptr, "Mulheim, Germany"},
      {"MAINZ", nullptr, "Mayence, Germany"},
      {"WURZBURG", nullptr, "Wuerzburg, Germany"},
      {"BILT", "NETHERL", "De Bilt, Netherlands"},
      {"VIENNA", "AUSTRALIA", "Vienna, Austria"},
  };
  for (const auto& row : rows) {
    if (holds(plain_upper(vcountry), row.first) &&
        (row.second == nullptr || holds(plain_upper(vcountry), row.second)))
      return row.place;
  }
  return vcountry;
}

convert::Affiliation plain_affiliation(const std::string& piece) {
  const std::string whole = plain_trim_left(piece);
  const std::string cs = plain_trim_left(piece.substr(0, convert::kCsWidth));
  const std::string country = plain_trim_left(after_last_comma(piece).substr(0, 80));
  return {cs, country, plain_place(whole, country)};
}

// A stored line (cut at its first comma) split as the rules read: drop the
// first byte, split at the first ";" while the rest holds a double quote and
// a ";", the pieces without their double quotes, the last with blanks.
std::vector<convert::Affiliation> plain_split(const std::string& line) {
  std::vector<convert::Affiliation> affiliations;
  if (plain_blank(line)) return affiliations;
  std::string vline = plain_trim_right(line).substr(1);
  while (holds(vline, "\"") && holds(vline, ";")) {
    const std::size_t semicolon = vline.find(';');
    std::string vcs = vline.substr(0, semicolon);
    vline = plain_trim_left(vline.substr(semicolon + 1));
    vcs.erase(std::remove(vcs.begin(), vcs.end(), '"'), vcs.end());
    affiliations.push_back(plain_affiliation(vcs));
  }
  std::replace(vline.begin(), vline.end(), '"', ' ');
  affiliations.push_back(plain_affiliation(vline));
  return affiliations;
}

void line_splitting(std::string_view input) {
  std::string line(input.substr(0, convert::kLineWidth));
  convert::cut_at_first_comma(line);
  check(line.size() == std::min(input.size(), convert::kLineWidth),
        "the cut keeps the width");
  const auto affiliations = convert::split_line(line);
  check(affiliations == plain_split(line), "the affiliations and places the rules give");
  check(affiliations.empty() == convert::is_blank(line),
        "a line gives affiliations exactly when it is not blank");
  check(split_in_steps(line, 1) == affiliations, "the same affiliations whatever the chunks");
  check(split_in_steps(line, 7) == affiliations, "the same affiliations whatever the chunks");
  for (const convert::Affiliation& affiliation : affiliations) {
    check(affiliation.cs.size() <= convert::kCsWidth, "cs fits its field");
    check(affiliation.country.size() <= convert::kCountryWidth,
          "country fits its field");
    check(affiliation.place.size() <= convert::kPlaceWidth, "a place fits its field");
    check(affiliation.cs.empty() || affiliation.cs.front() != ' ',
          "cs without leading blanks");
    check(affiliation.country.empty() || affiliation.country.front() != ' ',
          "country without leading blanks");
    check(affiliation.place.empty() || affiliation.place.front() != ' ',
          "a place without leading blanks");
  }
}

// The affiliation up to the first line feed, the country after it.
void place(std::string_view input) {
  const std::size_t end = std::min(input.find('\n'), input.size());
  const std::string affiliation(input.substr(0, end));
  const std::string country(end < input.size() ? input.substr(end + 1, convert::kCountryWidth)
                                               : std::string_view{});
  check(convert::place_of(affiliation, country) ==
            plain_place(plain_trim_left(affiliation), country),
        "the place the rules give");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  export_copy(input);
  line_splitting(input);
  place(input);
  return 0;
}
