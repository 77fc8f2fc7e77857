/*
 * Builds the test documents of long affiliations: each case holds an affiliation list as it stands
 * after the first column and comma of an export line, and the "cs" records with the places a run
 * must make from it. The helpers `one` and `bare` wrap a single affiliation, quoted or not, and
 * derive the expected field with `kept`, so input and expectation follow the same 254-byte cut.
 * `long_affiliation_cases` fixes the order of the documents, and `long_affiliation_export` numbers
 * them from 1 in that order, so a document's number leads back to its case.
 */
#include "tests/long_affiliations.h"

#include <cstddef>
#include <string_view>
#include <utility>

namespace testing_util {

namespace {

// What "cs" keeps of an affiliation: its first 254 bytes, leading blanks
// removed after the cut.
std::string kept(std::string_view affiliation) {
  // The cut comes before the blanks go, so a blank at the front still uses one of the 254 bytes: "
  // " and 300 bytes keep 253 of them. Anything shorter than 254 bytes is kept whole, trailing
  // blanks included.
  affiliation = affiliation.substr(0, 254);
  while (!affiliation.empty() && affiliation.front() == ' ') affiliation.remove_prefix(1);
  return std::string(affiliation);
}

// A list of one affiliation in double quotes. Its quotes become blanks, as
// in the last affiliation of every list, so "cs" keeps 253 of its bytes.
LongAffiliationCase one(std::string what, const std::string& affiliation,
                        std::string place) {
  // The expected field comes from the affiliation with a blank on each side, so for a long
  // affiliation the opening blank costs a byte of the cut and the closing blank falls past it.
  return {std::move(what), "\"" + affiliation + "\"",
          {{kept(" " + affiliation + " "), std::move(place)}}};
}

// A list of one affiliation without double quotes: "cs" keeps its first 254
// bytes.
LongAffiliationCase bare(std::string what, const std::string& affiliation,
                         std::string place) {
  // No quote shifts the bytes here, so a byte position in `affiliation` is the same position in
  // the list.
  return {std::move(what), affiliation, {{kept(affiliation), std::move(place)}}};
}

// "Inst XXX..., Oslo, Norway" with its last comma at byte `at` (from 1).
std::string last_comma_at(std::size_t at) {
  // "Inst " takes 5 bytes and ", Oslo" 6, so the comma after them lands at 5 + (at - 12) + 6 + 1 =
  // at. For 253 that is 241 X's in a 260-byte string. `at` must be at least 12.
  return "Inst " + std::string(at - 12, 'X') + ", Oslo, Norway";
}

}  // namespace

std::vector<LongAffiliationCase> long_affiliation_cases() {
  const std::string x250(250, 'X');
  // Either run of X's pushes what follows it past byte 254: "United States " and 250 X's already
  // fill 264 bytes.
  const std::string x260(260, 'X');
  const std::string chongqing =
      "Department of Urology, Children's Hospital of Chongqing Medical University, Ministry "
      "of Education Key Laboratory of Child Development and Disorders, International Science "
      "and Technology Cooperation Base of Child Development and Critical Disorders, National "
      "Clinical Research Center for Child Health and Disorders, Chongqing Key Laboratory of "
      "Pediatrics, Chongqing, China";
  // Two places come from the 80-byte city part. The 300 K's before the only comma give 80 K's,
  // since leading blanks do not count. After "Dept X..., " the blank before the 100 c's fills one
  // of the 80 bytes and is then dropped, leaving 79.
  std::vector<LongAffiliationCase> cases = {
      one("an institution's long name", chongqing, "Chongqing, China"),
      one("a long department", "Dept " + std::string(280, 'x') + ", Krakow, Poland",
          "Krakow, Poland"),
      one("the United States, the state kept",
          std::string(300, 'X') + ", Physics, Cambridge, MA, United States",
          "Cambridge, MA, United States"),
      one("United States before the cut", "United States " + x250 + ", Boston, MA, USA",
          "Boston, MA, USA"),
      bare("the last comma at byte 253", last_comma_at(253), "Oslo, Norway"),
      bare("the last comma at byte 254", last_comma_at(254), "Oslo, Norway"),
      bare("the last comma at byte 255", last_comma_at(255), "Oslo, Norway"),
      bare("the last comma at byte 256", last_comma_at(256), "Oslo, Norway"),
      one("no comma in the first 254 bytes", "Lab " + x260 + ", Lund, Sweden", "Lund, Sweden"),
      one("one comma, after 300 bytes: the city part is all before it",
          std::string(300, 'K') + ", Sweden", std::string(80, 'K')),
      one("United States only past the cut",
          "Dept, " + x260 + ", United States Lab, Austin, TX, Mexico", "Austin, TX, Mexico"),
      one("Canada only past the cut", "Dept " + x260 + ", Canada Institute, Lyon, Rhone, France",
          "Lyon, Rhone, France"),
      one("Canada only before the cut",
          "Canada Research Chair, Dept " + std::string(240, 'X') + ", Nantes, Loire, France",
          "Nantes, Loire, France"),
      one("a fixed place past the cut", "Institute " + x260 + ", Garching, Germany",
          "Garching bei Muenchen, Germany"),
      one("a city part longer than 80 bytes",
          "Dept " + std::string(200, 'X') + ", " + std::string(100, 'c') + ", Italy",
          std::string(79, 'c')),
      one("an empty part past the cut", "Lab, Oslo" + x260 + ",, Norway", "Norway"),
      one("a blank part past the cut", "Lab, Tromso" + x260 + ", , Norway", "Norway"),
      one("empty parts before a United States place", "Lab, " + x260 + ", ,, United States",
          ", United States"),
      one("leading blanks do not count against the city part",
          "   " + std::string(300, 'L') + ", Sweden", std::string(80, 'L')),
      bare("a UTF-8 letter across the cut",
          "Dept " + std::string(241, 'X') + ", Montr\xC3\xA9" "al, QC, Canada",
          "Montr\xC3\xA9" "al, QC, Canada"),
  };

  // Double quotes inside: removed in a piece split off, blanks in the last.
  cases.push_back({"quotes in a piece split off and in the last piece",
                   "\"Lab " + x250 + ", \"\"Oslo\"\", Norway; Lab " + x250 +
                       ", \"\"Bergen\"\", Norway\"",
                   {{"Lab " + x250, "Oslo, Norway"}, {"Lab " + x250, "Bergen  , Norway"}}});

  // A list that ends in ";": an empty last affiliation, which goes.
  cases.push_back({"a list that ends in a semicolon",
                   "\"Dept A, Oslo, Norway\";",
                   {{"Dept A, Oslo, Norway", "Oslo, Norway"}, {"", ""}}});

  // The list opens with one quote and closes with another after the loop. Each expected field is
  // the piece's first 254 bytes: no byte goes to the opening quote or to the blank after "; ". In
  // `one`, by contrast, the quote of a last piece costs one byte.
  LongAffiliationCase thirty{"thirty long affiliations in one line", "\"", {}};
  for (int k = 1; k <= 30; ++k) {
    // Countries repeat every three pieces, but the cities differ, so all thirty places stay
    // distinct.
    const std::string affiliation = "Lab " + std::to_string(k) + " " + std::string(280, 'X') +
                                    ", City" + std::to_string(k) + ", Country" +
                                    std::to_string(k % 3);
    thirty.list += (k > 1 ? "; " : "") + affiliation;
    thirty.records.push_back(
        {kept(affiliation), "City" + std::to_string(k) + ", Country" + std::to_string(k % 3)});
  }
  thirty.list += "\"";
  cases.push_back(thirty);

  // Longer than a record of "line": read back from the file.
  const std::string estonia = "Lab " + std::string(25'000, 'X') + ", Tartu, Estonia";
  // The first piece is split off, so its opening quote is removed. The last piece keeps the blank
  // its closing quote became, because it fits within 254 bytes. The middle piece runs past 25,000
  // bytes and is cut by `kept`.
  cases.push_back({"a long affiliation in a line longer than 20,704 bytes",
                   "\"Lab A, Univ, Oslo, Norway; " + estonia + "; Lab C, Dept, Riga, Latvia\"",
                   {{"Lab A, Univ, Oslo, Norway", "Oslo, Norway"},
                    {kept(estonia), "Tartu, Estonia"},
                    {"Lab C, Dept, Riga, Latvia ", "Riga, Latvia"}}});
  return cases;
}

// The header and each document end in CR LF. The list follows "2-s2.0-k," unchanged, quotes and
// all.
std::string long_affiliation_export() {
  std::string csv = "EID,Affiliations\r\n";
  int eid = 0;
  for (const LongAffiliationCase& c : long_affiliation_cases())
    csv += "2-s2.0-" + std::to_string(++eid) + "," + c.list + "\r\n";
  return csv;
}

}  // namespace testing_util
