#include "convert/line_loading.h"

#include <algorithm>
#include <utility>

#include "convert/phases.h"
#include "platform/error.h"
#include "platform/runtime.h"
#include "platform/text.h"

namespace convert {

namespace {

constexpr char kQuote = '"';
constexpr char kLineFeed = '\n';
// Long lines are read back from "scopus.txt" a block at a time.
constexpr std::size_t kReadBlock = 64 * 1024;

std::string at_line(std::uint64_t line_number) {
  return "line " + std::to_string(line_number) + ": ";
}

std::string with_thousands(std::uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace

bool is_blank(std::string_view text) {
  text = platform::trim_right(text);
  return is_blank(text.size(), text.empty() ? 0 : static_cast<unsigned char>(text.front()));
}

void cut_at_first_comma(std::string& line) {
  std::size_t comma = line.find(',');
  if (comma == std::string::npos || comma == 0) return;
  line.erase(0, comma);
  line.append(comma, ' ');
}

void AffiliationSplitter::Parts::add(std::string_view bytes) {
  if (cs.size() < kCsWidth) cs.append(bytes.substr(0, kCsWidth - cs.size()));
  if (std::size_t comma = bytes.rfind(','); comma != std::string_view::npos) {
    country.assign(bytes.substr(comma + 1, kCountryWidth));
  } else if (country.size() < kCountryWidth) {
    country.append(bytes.substr(0, kCountryWidth - country.size()));
  }
}

void AffiliationSplitter::Parts::clear() {
  cs.clear();
  country.clear();
}

AffiliationSplitter::AffiliationSplitter(std::uint64_t last_quote,
                                         const AffiliationSink& take)
    : last_quote_(last_quote), take_(take) {
  start_piece();
}

void AffiliationSplitter::start_piece() {
  // The list only ever loses bytes at its front, so what follows holds a
  // double quote for as long as the last one has not been passed.
  splitting_ = last_quote_ != kNone && last_quote_ >= position_;
  quoted_ = false;
  unquoted_.clear();
  city_parted_ = false;
  city_.clear();
}

void AffiliationSplitter::add(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t quote = bytes.find(kQuote);
    const std::string_view text = bytes.substr(0, quote);
    unquoted_.add(text);
    city_.add(text);
    if (quoted_) blanked_.add(text);
    if (city_parted_) blanked_city_.add(text);
    if (quote == std::string_view::npos) return;
    // Whether the quotes go or become blanks is known only at the piece's
    // end: until then both are kept.
    if (!quoted_) {
      blanked_ = unquoted_;
      quoted_ = true;
    }
    blanked_.add(" ");
    if (!city_parted_ && city_.started()) {
      blanked_city_ = city_;
      city_parted_ = true;
    }
    if (city_parted_) blanked_city_.add(" ");
    bytes.remove_prefix(quote + 1);
  }
}

void AffiliationSplitter::hand_over(const Parts& parts, const CityPart& city) {
  // Cut first: leading blanks count against the width. The place reads the
  // whole affiliation, not only what `cs` keeps of it.
  const std::string_view country = platform::trim_left(parts.country);
  take_(platform::trim_left(parts.cs), country, place_of_city(city.text(), country));
}

void AffiliationSplitter::feed(std::string_view text) {
  while (!text.empty()) {
    if (after_split_) {
      const std::size_t blanks = std::min(text.find_first_not_of(' '), text.size());
      position_ += blanks;
      text.remove_prefix(blanks);
      if (text.empty()) return;
      after_split_ = false;
      start_piece();
    }
    const std::size_t semicolon = splitting_ ? text.find(';') : std::string_view::npos;
    const std::string_view piece = text.substr(0, semicolon);
    add(piece);
    position_ += piece.size();
    if (semicolon == std::string_view::npos) return;
    hand_over(unquoted_, city_);
    text.remove_prefix(semicolon + 1);
    position_ += 1;
    after_split_ = true;
  }
}

void AffiliationSplitter::finish() {
  if (after_split_) {
    hand_over(Parts(), CityPart());  // nothing but blanks after the last ";"
  } else if (quoted_) {
    hand_over(blanked_, city_parted_ ? blanked_city_ : city_);
  } else {
    hand_over(unquoted_, city_);
  }
}

bool LineShape::blank() const {
  return is_blank(start < length ? length - start : 0, start_byte);
}

std::uint64_t LineShape::list_last_quote() const {
  return last_quote == kNone || last_quote < list_begin() ? kNone : last_quote - list_begin();
}

LineShape shape_of(std::string_view stored) {
  const std::string_view line = platform::trim_right(stored);
  LineShape shape;
  shape.length = line.size();
  if (!line.empty()) shape.start_byte = static_cast<unsigned char>(line.front());
  if (std::size_t quote = line.rfind(kQuote); quote != std::string_view::npos)
    shape.last_quote = quote;
  return shape;
}

bool split_affiliations(std::string_view line, const AffiliationSink& take) {
  const LineShape shape = shape_of(line);
  if (shape.blank()) return false;
  AffiliationSplitter splitter(shape.list_last_quote(), take);
  splitter.feed(line.substr(shape.list_begin(), shape.length - shape.list_begin()));
  splitter.finish();
  return true;
}

std::vector<Affiliation> split_line(std::string_view line) {
  std::vector<Affiliation> affiliations;
  split_affiliations(line, [&](std::string_view cs, std::string_view country,
                               std::string_view place) {
    affiliations.emplace_back(
        Affiliation{std::string(cs), std::string(country), std::string(place)});
  });
  return affiliations;
}

WholeLine read_whole_line(platform::OsFile& file, std::uint64_t offset) {
  WholeLine line;
  line.offset = offset;
  LineShape& shape = line.shape;
  std::string block(kReadBlock, '\0');
  std::uint64_t at = 0;         // bytes of the line read so far
  std::uint64_t non_blank = 0;  // 1 + the position of the last byte but a blank
  bool comma_seen = false;
  for (;;) {
    const std::size_t got = file.read_at(offset + at, block.data(), block.size());
    std::string_view text(block.data(), got);
    const std::size_t line_feed = text.find(kLineFeed);
    text = text.substr(0, line_feed);
    if (at == 0 && !text.empty()) shape.start_byte = static_cast<unsigned char>(text[0]);
    if (!comma_seen) {
      if (std::size_t comma = text.find(','); comma != std::string_view::npos) {
        shape.start = at + comma;
        shape.start_byte = ',';
        comma_seen = true;
      }
    }
    if (std::size_t quote = text.rfind(kQuote); quote != std::string_view::npos)
      shape.last_quote = at + quote;
    // The line ends before its last line-end bytes, and then before its last
    // blanks, which may stand before line-end bytes inside the line.
    std::size_t end = text.size();
    while (end > 0 && platform::is_line_end(text[end - 1])) --end;
    if (end > 0) {
      const std::size_t last = text.substr(0, end).find_last_not_of(' ');
      shape.length = last == std::string_view::npos ? non_blank : at + last + 1;
    }
    if (std::size_t last = text.find_last_not_of(' '); last != std::string_view::npos)
      non_blank = at + last + 1;
    at += text.size();
    if (line_feed != std::string_view::npos || got < block.size()) return line;
  }
}

bool split_whole_line(platform::OsFile& file, const WholeLine& line,
                      const AffiliationSink& take) {
  const LineShape& shape = line.shape;
  if (shape.blank()) return false;
  AffiliationSplitter splitter(shape.list_last_quote(), take);
  std::string block(kReadBlock, '\0');
  for (std::uint64_t at = shape.list_begin(); at < shape.length;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), shape.length - at));
    const std::size_t got = file.read_at(line.offset + at, block.data(), want);
    if (got < want)
      throw platform::Error("cannot read", file.name(), "the file changed while it was read");
    splitter.feed(std::string_view(block.data(), got));
    at += got;
  }
  splitter.finish();
  return true;
}

void check_document_number(std::int64_t document, std::uint64_t line_number) {
  if (document > kMaxDocument) {
    throw platform::Error("cannot convert", "scopus.csv",
                          at_line(line_number) + "more than " +
                              with_thousands(kMaxDocument) + " documents");
  }
}

void check_affiliation_count(std::size_t affiliations,
                             std::uint64_t line_number) {
  if (affiliations > kMaxPosition) {
    throw platform::Error("cannot convert", "scopus.csv",
                          at_line(line_number) + "more than " +
                              with_thousands(kMaxPosition) +
                              " affiliations in one document");
  }
}

void line_loading(platform::Runtime& run) {
  run.select_area(2);
  run.open_table("line");
  // A line longer than the field is split from the file, whole: the field
  // keeps only its first bytes. Such lines are found as they are loaded.
  platform::OsFile scopus_txt("scopus.txt", platform::OsFile::Mode::kRead);
  std::vector<std::pair<std::uint32_t, WholeLine>> long_lines;  // by record

  // One record per line, cut as it is stored, so that each is written once.
  // Record k of "line" is line k of "scopus.txt", and so of "scopus.csv".
  // The documents are counted as they come in, so that an export with more
  // than `nr` can number stops at once, not after its last line.
  std::uint64_t line_number = 0;
  std::int64_t documents = 0;
  run.import_fixed_text(
      "scopus.txt", platform::Runtime::LongLines::kWholeLine,
      [&](std::string& line, const platform::ImportedLine& imported) {
        cut_at_first_comma(line);
        if (++line_number == 1) return;  // the header line is no document
        bool blank;
        if (imported.cut) {
          long_lines.emplace_back(static_cast<std::uint32_t>(line_number),
                                  read_whole_line(scopus_txt, imported.offset));
          blank = long_lines.back().second.shape.blank();
        } else {
          blank = is_blank(line);
        }
        if (!blank) check_document_number(++documents, line_number);
      });
  run.move_first();
  run.skip_record();  // the header line

  std::int64_t n = 1;
  std::size_t next_long = 0;
  std::string stored;
  while (!run.at_end()) {
    const std::uint32_t record = run.record_number();
    const WholeLine* whole = nullptr;
    if (next_long < long_lines.size() && long_lines[next_long].first == record)
      whole = &long_lines[next_long++].second;
    // The field's bytes last only until the next operation: keep the text.
    if (!whole) stored.assign(platform::trim_right(run.field("line")));
    const std::string nr = std::to_string(n);
    std::size_t csn = 0;
    const AffiliationSink write = [&](std::string_view cs, std::string_view country,
                                      std::string_view place) {
      check_affiliation_count(++csn, record);
      run.append_blank();
      run.assign_field("nr", nr);
      run.assign_field("csnr", static_cast<double>(csn));
      run.assign_field("cs", cs);
      run.assign_field("country", country);
      // For place normalisation, which no longer sees the whole affiliation.
      run.assign_field("country2", place);
    };
    run.select_area(1);
    const bool split = whole ? split_whole_line(scopus_txt, *whole, write)
                             : split_affiliations(stored, write);
    run.select_area(2);
    if (split) ++n;
    run.skip_record();
  }
}

}  // namespace convert
