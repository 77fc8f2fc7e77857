/*
 * Tests the phase that writes the place tables "words" and "words2" from the places of "cs". Each
 * test builds "cs" with `make_affiliations`, runs `distinct_places` and then `place_tables`, and
 * compares both files, dates aside, with files built by `place_table`. Places that are equal once
 * upper-cased byte by byte become one row. "words" holds the upper-case form and "words2" the kept
 * spelling, and both number their rows in the same order. `varname_of` is checked on its own
 * against the 10-byte name field.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/phases.h"
#include "convert/place_tables.h"
#include "platform/error.h"
#include "platform/runtime.h"
#include "tests/place_lists_util.h"
#include "tests/test_util.h"

namespace {

using testing_util::make_affiliations;
using testing_util::place_table;
using testing_util::PlaceRecord;
using testing_util::read_file;
using testing_util::without_date;
using testing_util::write_file;

class PlaceTablesTest : public testing_util::InTempDir {};

// "words" as the export leaves it, from a "cs" of these places; then the
// phase under test.
void run_phases(platform::Runtime& run, const std::vector<std::string>& places) {
  make_affiliations(run, "cs", places);
  convert::distinct_places(run);
  convert::place_tables(run);
}

struct Kept {
  std::string spelling;    // in "words2"
  std::string upper_case;  // in "words"
};

// Row k is named "v" followed by k in both tables, so a place's upper-case form and its spelling
// share a number.
void expect_tables(const std::vector<Kept>& kept) {
  std::vector<PlaceRecord> words, words2;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    std::string number = "v" + std::to_string(k + 1);
    words.push_back({kept[k].upper_case, number});
    words2.push_back({kept[k].spelling, number});
  }
  EXPECT_EQ(without_date(read_file("words.dbf")), without_date(place_table(words)));
  EXPECT_EQ(without_date(read_file("words2.dbf")), without_date(place_table(words2)));
}

TEST_F(PlaceTablesTest, KeepsFirstSpellingOfEachPlaceAndNumbersBoth) {
  struct Case {
    const char* name;
    std::vector<std::string> places;
    std::vector<Kept> kept;
  };
  // Rows are expected in order of their upper-case form, with a blank place first. In each case
  // here the kept spelling is both the last given and the lowest in byte order, as "PARIS" is
  // before "Paris" and "paris". In the last case "a5x" and "a5X" merge, so twelve places give
  // eleven rows, v1 to v11.
  const Case cases[] = {
      {"no records", {}, {}},
      {"three spellings, others between them",
       {"paris, france", "Zagreb, Croatia", "Paris, France", "Oslo, Norway",
        "PARIS, France"},
       {{"Oslo, Norway", "OSLO, NORWAY"},
        {"PARIS, France", "PARIS, FRANCE"},
        {"Zagreb, Croatia", "ZAGREB, CROATIA"}}},
      {"blank place stays and is numbered",
       {"Rome, Italy", ""},
       {{"", ""}, {"Rome, Italy", "ROME, ITALY"}}},
      {"8-bit case pair is one place",
       {"\xE9vry, France", "\xC9vry, France"},
       {{"\xC9vry, France", "\xC9VRY, FRANCE"}}},
      {"UTF-8 case pair stays two places; upper-casing is per byte",
       {"\xC3\xA9vry, France", "\xC3\x89vry, France", "Gda\xC5\x84sk, Poland"},
       {{"Gda\xC5\x84sk, Poland", "GDA\xC5\x8ESK, POLAND"},
        {"\xC3\x89vry, France", "\xC3\x89VRY, FRANCE"},
        {"\xC3\xA9vry, France", "\xC3\xA9VRY, FRANCE"}}},
      {"numbers past nine, a removed spelling takes none",
       {"a1", "a2", "a3", "a4", "a5x", "a5X", "a6", "a7", "a8", "a9", "b1", "b2"},
       {{"a1", "A1"}, {"a2", "A2"}, {"a3", "A3"}, {"a4", "A4"}, {"a5X", "A5X"},
        {"a6", "A6"}, {"a7", "A7"}, {"a8", "A8"}, {"a9", "A9"}, {"b1", "B1"},
        {"b2", "B2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      platform::Runtime run;
      run_phases(run, c.places);
      // The tables are closed before the files are read back, and the next case starts with a
      // fresh Runtime.
      run.close_all_tables();
    }
    expect_tables(c.kept);
    // The index file is made even when there are no places.
    EXPECT_TRUE(std::filesystem::exists("words.idx"));
  }
}

TEST_F(PlaceTablesTest, WorkedExample) {
  // Tables of an earlier run give way.
  const std::string junk(5000, 'j');
  // Junk files of 5000 bytes lie where the table and index go, and the phase must replace both.
  write_file("words2.dbf", junk);
  write_file("words.idx", junk);

  platform::Runtime run;
  run_phases(run, {"Berlin, Germany", "berlin, Germany", "Aachen, Germany",
                   "Bonn, Germany", "BERLIN, Germany"});

  // Both tables open, at their end; unique indexes off again.
  EXPECT_EQ(run.current_area(), 1);
  EXPECT_TRUE(run.at_end());
  EXPECT_FALSE(run.unique_indexes());
  // Deleted records stay hidden after the phase.
  EXPECT_TRUE(run.hide_deleted());
  run.select_area(2);
  EXPECT_TRUE(run.at_end());
  run.close_all_tables();

  expect_tables({{"Aachen, Germany", "AACHEN, GERMANY"},
                 {"BERLIN, Germany", "BERLIN, GERMANY"},
                 {"Bonn, Germany", "BONN, GERMANY"}});
  EXPECT_NE(read_file("words.idx"), junk);
}

// Ten characters hold "v" and nine digits; one place more would share a
// name with another once cut to the field.
TEST(VarnameOf, FitsTheFieldOrEndsTheRun) {
  EXPECT_EQ(convert::varname_of(1), "v1");
  EXPECT_EQ(convert::varname_of(999'999'999), "v999999999");
  try {
    // A billion needs ten digits, which makes eleven characters with the "v", one more than the
    // field holds.
    convert::varname_of(1'000'000'000);
    ADD_FAILURE() << "no error";
  } catch (const platform::Error& error) {
    EXPECT_STREQ(error.what(),
                 "cannot convert scopus.csv: more than 999,999,999 distinct places");
  }
}

}  // namespace
