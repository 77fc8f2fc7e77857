#include "convert/line_loading.h"

#include "convert/phases.h"
#include "platform/error.h"
#include "platform/text.h"

namespace convert {

namespace {

constexpr char kQuote = '"';

Affiliation make_affiliation(std::string_view affiliation) {
  std::string_view after_comma = affiliation;
  if (std::size_t comma = affiliation.rfind(',');
      comma != std::string_view::npos) {
    after_comma = affiliation.substr(comma + 1);
  }
  // Cut first: leading blanks count against the width.
  return {
      std::string(platform::trim_left(affiliation.substr(0, kCsWidth))),
      std::string(platform::trim_left(after_comma.substr(0, kCountryWidth)))};
}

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
  return text.empty() || static_cast<unsigned char>(text.front()) < 0x20;
}

void cut_at_first_comma(std::string& line) {
  std::size_t comma = line.find(',');
  if (comma == std::string::npos || comma == 0) return;
  line.erase(0, comma);
  line.append(comma, ' ');
}

std::vector<Affiliation> split_line(std::string_view line) {
  std::vector<Affiliation> affiliations;
  std::string_view vline = platform::trim_right(line);
  if (is_blank(vline)) return affiliations;
  vline.remove_prefix(1);  // the comma of the cut, or the line's own first byte

  // The remainder only ever loses bytes at its front, so it holds a double
  // quote for as long as it has not passed the last one.
  std::size_t last_quote = vline.rfind(kQuote);
  std::size_t start = 0;
  std::string vcs;
  while (last_quote != std::string_view::npos && last_quote >= start) {
    std::size_t semicolon = vline.find(';', start);
    if (semicolon == std::string_view::npos) break;
    vcs.clear();
    for (char byte : vline.substr(start, semicolon - start)) {
      if (byte != kQuote) vcs += byte;
    }
    affiliations.push_back(make_affiliation(vcs));
    start = vline.find_first_not_of(' ', semicolon + 1);
    if (start == std::string_view::npos) start = vline.size();
  }

  std::string last(vline.substr(start));
  for (char& byte : last) {
    if (byte == kQuote) byte = ' ';
  }
  affiliations.push_back(make_affiliation(last));
  return affiliations;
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
  // One record per line, cut as it is stored, so that each is written once.
  // Record k of "line" is line k of "scopus.txt", and so of "scopus.csv".
  // The documents are counted as they come in, so that an export with more
  // than `nr` can number stops at once, not after its last line.
  std::uint64_t line_number = 0;
  std::int64_t documents = 0;
  run.import_fixed_text("scopus.txt", platform::Runtime::LongLines::kWholeLine,
                        [&](std::string& line) {
                          cut_at_first_comma(line);
                          // The header line is no document.
                          if (++line_number > 1 && !is_blank(line))
                            check_document_number(++documents, line_number);
                        });
  run.move_first();
  run.skip_record();  // the header line

  std::int64_t n = 1;
  while (!run.at_end()) {
    std::vector<Affiliation> affiliations = split_line(run.field("line"));
    if (!affiliations.empty()) {
      check_affiliation_count(affiliations.size(), run.record_number());
      std::string nr = std::to_string(n);
      run.select_area(1);
      int csn = 1;
      for (const Affiliation& affiliation : affiliations) {
        run.append_blank();
        run.assign_field("nr", nr);
        run.assign_field("csnr", csn++);
        run.assign_field("cs", affiliation.cs);
        run.assign_field("country", affiliation.country);
      }
      run.select_area(2);
      ++n;
    }
    run.skip_record();
  }
}

}  // namespace convert
