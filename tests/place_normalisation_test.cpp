/*
 * Tests how places are made from affiliations, from the smallest unit up: `convert::place_of` on
 * single stored fields, `convert::CityPart` fed an affiliation in pieces,
 * `convert::place_normalisation` on a "cs" table, and a whole run of the program over the
 * long-affiliation export. The table tests work in a temporary directory through `InTempDir`. Each
 * keeps its `platform::Runtime` in an inner block, so the Runtime is gone before "cs.dbf" is read.
 * They compare the file with its date bytes removed.
 */
#include "convert/place_normalisation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "convert/phases.h"
#include "platform/runtime.h"
#include "platform/text.h"
#include "tests/long_affiliations.h"
#include "tests/test_util.h"

namespace {

using testing_util::cs_dbf;
using testing_util::hex;
using testing_util::padded;
using testing_util::read_file;
using testing_util::without_date;
using testing_util::write_file;

TEST(PlaceOf, Places) {
  // a100 overruns the 80-byte country field, so its country is its first 80 bytes. With c75, the
  // text after "Inst," runs past 80 bytes: its blank, 75 c's and ", Ge" fill 1 + 75 + 4 = 80, and
  // the blank is then dropped.
  const std::string a100(100, 'a');
  const std::string c75(75, 'c');
  struct Case {
    std::string cs;
    std::string country;  // as loading leaves it
    std::string place;
  } cases[] = {
      // Worked examples.
      {"Department of Chemistry, State University, Oslo, Norway", "Norway",
       "Oslo, Norway"},
      {"Stockholm University, Sweden", "Sweden", "Stockholm University, Sweden"},
      {"Stockholm University", "Stockholm University", "Stockholm University"},
      {"Department of Physics, State University, Cambridge, MA, United States",
       "United States", "Cambridge, MA, United States"},
      {"Physics Department, City University, Toronto, ON, Canada", "Canada",
       "Toronto, ON, Canada"},
      {"Institute for Plasma Physics, Garching, Germany", "Germany",
       "Garching bei Muenchen, Germany"},
      {"Meteorological Institute, Bilthoven, Netherlands", "Netherlands",
       "De Bilt, Netherlands"},
      {"University of Vienna, Vienna, Australia", "Australia", "Vienna, Austria"},
      // Edges of the text rules.
      {"", "", ""},
      {"\tTab, Oslo, Norway", "Norway", "Oslo, Norway"},
      {",", "", ""},
      {a100, a100.substr(0, 80), a100.substr(0, 78)},
      {",Germany", "Germany", "Germany"},
      {"A,, Germany", "Germany", "Germany"},
      {"University of Oslo, Oslo,", "", "Oslo, "},
      {"Inst, " + c75 + ", Germany", "Germany", c75 + ", Ge"},
      {"Dept,,, United States", "United States", ", United States"},
      // The United States and Canada.
      {"Cambridge, MA, United States", "United States", "MA, United States"},
      {"State University, United States", "United States",
       "State University, United States"},
      {"Dept, Univ, Boston, MA, UNITED STATES", "UNITED STATES", "MA, UNITED STATES"},
      {"Dept, Univ, Boston, MA, USA", "USA", "MA, USA"},
      {"Dept, Canada Institute, Lyon, France", "France",
       "Canada Institute, Lyon, France"},
      {"Lab, Univ, Ottawa, ON, Canada", "Canada", "Ottawa, ON, Canada"},
      // The rewrite rows, in order.
      {"Univ, Garching Mainz, Germany", "Germany", "Garching bei Muenchen, Germany"},
      {"lab, garching, germany", "germany", "Garching bei Muenchen, Germany"},
      {"Inst, Multheim, Germany", "Germany", "Mulheim, Germany"},
      {"Inst, Muelheim, Germany", "Germany", "Muelheim, Germany"},
      {"Univ, Mainz, Germany", "Germany", "Mayence, Germany"},
      {"Univ, Wurzburg, Deutschland", "Deutschland", "Wuerzburg, Germany"},
      {"Univ, Wuerzburg, Deutschland", "Deutschland", "Wuerzburg, Deutschland"},
      {"Inst, Bilt, Belgium", "Belgium", "Bilt, Belgium"},
      {"Inst, De Bilt, The Netherlands", "The Netherlands", "De Bilt, Netherlands"},
      {"Univ, vienna, Austria", "Austria", "vienna, Austria"},
      {"Univ, Vienna, AUSTRALIA", "AUSTRALIA", "Vienna, Austria"},
  };
  // Padding the inputs checks that the trailing blanks of a stored field never reach the place.
  for (const Case& c : cases) {
    // The fields as stored: blank-padded to their widths.
    EXPECT_EQ(convert::place_of(padded(c.cs, 254), padded(c.country, 80)), c.place)
        << c.cs;
  }
}

// An affiliation read from the file comes in blocks: wherever they end, in
// a word the state depends on, at a comma, in the leading blanks, the city
// part is the same.
TEST(CityPart, SameWhereverTheBytesAreCut) {
  // These strings put commas, blanks and broken forms of "United States" and "Canada" where a cut
  // can fall beside or inside them, along with leading blanks and empty parts.
  const std::string affiliations[] = {
      "Dept, Univ, Boston, MA, United States",
      "  Lab, Canada Institute, Lyon, Rhone, France",
      "Inst, Lab United Stat, es, Austin, TX",
      "Lab,, ,Canad,a, Oslo",
  };
  for (const std::string& affiliation : affiliations) {
    convert::CityPart whole;
    whole.add(affiliation);
    // Cuts run from 0 to the full size, so each affiliation is also added next to an empty piece
    // on either side.
    for (std::size_t cut = 0; cut <= affiliation.size(); ++cut) {
      convert::CityPart halves;
      halves.add(affiliation.substr(0, cut));
      halves.add(affiliation.substr(cut));
      EXPECT_EQ(halves.text(), whole.text()) << affiliation << ", cut at " << cut;
    }
    convert::CityPart bytes;
    // One byte per call is the finest split: every comma stands alone, and every word spans
    // several calls.
    for (char byte : affiliation) bytes.add(std::string_view(&byte, 1));
    EXPECT_EQ(bytes.text(), whole.text()) << affiliation << ", a byte at a time";
  }
  // The words, one each side of a cut.
  convert::CityPart words;
  words.add("Dept, Univ, Boston, MA, United St");
  words.add("ates");
  // The country is "United States" only once "ates" arrives, so "MA" stays with the city. The
  // result keeps the blank that followed the comma.
  EXPECT_EQ(words.text(), " Boston, MA");
}

class PlaceNormalisation : public testing_util::InTempDir {};

TEST_F(PlaceNormalisation, WritesPlacesAndDropsBlankAffiliations) {
  {
    platform::Runtime run;
    convert::working_tables(run);
    // As loading leaves them: the place already made, in `country2`.
    const testing_util::CsRecord loaded[] = {
        {"1", "1", "Dept A, Univ B, Oslo, Norway", "Norway", "Oslo, Norway"},
        {"1", "2", "", "", ""},
        {"2", "1", "\tTab, Oslo, Norway", "Norway", "Oslo, Norway"},
        {"2", "2", ",", "", ""},
        {"3", "1", "Inst, Garching, Germany", "Germany", "Garching bei Muenchen, Germany"},
    };
    for (const testing_util::CsRecord& r : loaded) {
      run.append_blank();
      run.assign_field("nr", r.nr);
      run.assign_field("csnr", std::stod(r.csnr));
      run.assign_field("cs", r.cs);
      run.assign_field("country", r.country);
      run.assign_field("country2", r.country2);
    }
    // The phase is entered with another area selected, so it cannot rely on area 1 being current.
    run.select_area(2);
    convert::place_normalisation(run);
    EXPECT_EQ(run.current_area(), 1);
  }
  // No expected record has a blank cs, every `country` now equals `country2`, and `csnr` comes
  // back right-aligned in four characters.
  EXPECT_EQ(
      without_date(read_file("cs.dbf")),
      cs_dbf(
          {{"1", "   1", "Dept A, Univ B, Oslo, Norway", "Oslo, Norway", "Oslo, Norway"},
           {"2", "   2", ",", "", ""},
           {"3", "   1", "Inst, Garching, Germany", "Garching bei Muenchen, Germany",
            "Garching bei Muenchen, Germany"}}));
}

TEST_F(PlaceNormalisation, EmptyTableStaysEmpty) {
  {
    platform::Runtime run;
    convert::working_tables(run);
    // The phase runs with no records at all, and the file must match that of a table with no
    // records.
    convert::place_normalisation(run);
  }
  EXPECT_EQ(without_date(read_file("cs.dbf")), cs_dbf({}));
}

// The place of an affiliation longer than what "cs" keeps comes from the
// whole affiliation, wherever the cut falls in it; "cs" and "data.txt" keep
// its first bytes.
class LongAffiliations : public testing_util::InTempDir {};

TEST_F(LongAffiliations, PlaceFromTheWholeAffiliation) {
  const std::vector<testing_util::LongAffiliationCase> cases =
      testing_util::long_affiliation_cases();
  write_file("scopus.csv", testing_util::long_affiliation_export());

  testing_util::RunResult result = testing_util::run_talvoren(dir_);
  // After a failed run none of the outputs can be checked, so the test stops here and shows the
  // errors.
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");

  std::vector<testing_util::CsRecord> records;
  std::set<std::string> places;
  std::string data;
  for (std::size_t document = 0; document < cases.size(); ++document) {
    const std::string nr = std::to_string(document + 1);
    std::string block = "\nPT " + nr + "\nTI " + nr;
    const char* tag = "\nC1 ";
    for (std::size_t i = 0; i < cases[document].records.size(); ++i) {
      const auto& [cs, place] = cases[document].records[i];
      if (cs.empty()) continue;
      // `csnr` comes from the piece's position in the list, blank pieces included, so leaving out
      // a blank piece shifts no later number.
      std::string csnr = std::to_string(i + 1);
      // The number is right-aligned in four characters, so "7" becomes "   7"; the largest case
      // here has thirty pieces.
      csnr.insert(0, 4 - csnr.size(), ' ');
      records.push_back({nr, csnr, cs, place, place});
      places.insert(place);
      // data.txt holds each kept affiliation with its trailing blanks trimmed and a full stop
      // added. The first sits under "C1 " and the rest are indented by three blanks.
      block += tag + std::string(platform::trim_right(cs)) + ".";
      tag = "\n   ";
    }
    data += block + "\n";
  }
  std::string cities;
  // The std::set sorts the places bytewise and removes repeats. cities.txt is therefore expected
  // sorted, one place per line, with no final newline.
  for (const std::string& place : places) cities += (cities.empty() ? "" : "\n") + place;

  EXPECT_EQ(without_date(read_file("cs.dbf")), cs_dbf(records));
  EXPECT_EQ(read_file("cities.txt"), cities);
  EXPECT_EQ(read_file("data.txt"), data);
  // Where two outputs part, the case that fails is named.
  if (testing::Test::HasFailure()) {
    platform::Runtime run;
    run.open_table("cs");
    for (std::size_t r = 0; r < records.size() && !run.at_end(); ++r, run.skip_record()) {
      const std::string got(platform::trim_right(run.field("country")));
      EXPECT_EQ(got, records[r].country)
          << cases[std::stoul(records[r].nr) - 1].what << ", affiliation " << records[r].csnr;
    }
  }
}

}  // namespace
