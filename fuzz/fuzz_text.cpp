// Feeds arbitrary bytes to the text work of a run that touches no file: the
// conversion of the export, the split of one line into affiliations, and the
// place of one affiliation. Besides what the sanitizers catch, it checks the
// promises each of them makes for any input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/export_copy.h"
#include "convert/line_loading.h"
#include "convert/place_normalisation.h"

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
  const std::optional<std::string_view> list = convert::affiliation_list(line);
  if (!list) return affiliations;
  convert::AffiliationSplitter splitter(
      convert::last_quote_of(*list), [&](std::string_view cs, std::string_view country) {
        affiliations.push_back({std::string(cs), std::string(country)});
      });
  for (std::size_t at = 0; at < list->size(); at += step) splitter.feed(list->substr(at, step));
  splitter.finish();
  return affiliations;
}

void line_splitting(std::string_view input) {
  std::string line(input.substr(0, convert::kLineWidth));
  convert::cut_at_first_comma(line);
  check(line.size() == std::min(input.size(), convert::kLineWidth),
        "the cut keeps the width");
  const auto affiliations = convert::split_line(line);
  check(affiliations.empty() == convert::is_blank(line),
        "a line gives affiliations exactly when it is not blank");
  check(split_in_steps(line, 1) == affiliations, "the same affiliations whatever the chunks");
  check(split_in_steps(line, 7) == affiliations, "the same affiliations whatever the chunks");
  for (const convert::Affiliation& affiliation : affiliations) {
    check(affiliation.cs.size() <= convert::kCsWidth, "cs fits its field");
    check(affiliation.country.size() <= convert::kCountryWidth,
          "country fits its field");
    check(affiliation.cs.empty() || affiliation.cs.front() != ' ',
          "cs without leading blanks");
    check(affiliation.country.empty() || affiliation.country.front() != ' ',
          "country without leading blanks");
  }
}

// The affiliation up to the first line feed, the country after it, each cut
// to its field as loading leaves it.
void place(std::string_view input) {
  const std::size_t end = std::min(input.find('\n'), input.size());
  const std::string_view cs = input.substr(0, std::min(end, convert::kCsWidth));
  const std::string_view country =
      end < input.size() ? input.substr(end + 1, convert::kCountryWidth) : std::string_view{};
  const std::string place = convert::place_of(cs, country);
  check(place.size() <= 80, "a place fits its field");
  check(place.empty() || place.front() != ' ', "a place without leading blanks");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  export_copy(input);
  line_splitting(input);
  place(input);
  return 0;
}
