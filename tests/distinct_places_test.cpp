/*
 * Checks the phase that collects distinct places. Each test fills an affiliations table "cs"
 * through make_affiliations, runs convert::distinct_places on one Runtime, and compares what it
 * leaves against files built here. The expected words.txt has one line per distinct place,
 * blank-padded to 80 bytes and ended with CR LF. The expected words.dbf is what place_table builds
 * from the same lines, cs2.dbf is a byte copy of cs.dbf, and cs1.dbf is that copy with its two
 * country fields upper-cased.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/phases.h"
#include "platform/runtime.h"
#include "platform/text.h"
#include "tests/place_lists_util.h"
#include "tests/test_util.h"

namespace {

using testing_util::hex;
using testing_util::make_affiliations;
using testing_util::padded;
using testing_util::place_table;
using testing_util::PlaceRecord;
using testing_util::read_file;
using testing_util::without_date;
using testing_util::write_file;

class DistinctPlacesTest : public testing_util::InTempDir {};

// Runs the phase on a "cs" of these places and closes every table, so that
// the files can be read whole.
void run_phase(const std::vector<std::string>& places) {
  platform::Runtime run;
  make_affiliations(run, "cs", places);
  convert::distinct_places(run);
  // The phase itself leaves words open, as LeavesWordsOpenWithBothSwitchesOn shows, so this call
  // is what closes it.
  run.close_all_tables();
}

std::string words_txt(const std::vector<std::string>& lines) {
  std::string text;
  // A place of exactly 80 characters gets no padding; "Oslo, Norway" becomes 12 bytes, 68 blanks
  // and CR LF, 82 bytes in all.
  for (const std::string& line : lines) text += padded(line, 80) + "\r\n";
  return text;
}

std::vector<PlaceRecord> unnumbered(const std::vector<std::string>& lines) {
  std::vector<PlaceRecord> records;
  // Each place is paired with an empty second member, the form the expected words.dbf rows take.
  for (const std::string& line : lines) records.push_back({line, ""});
  return records;
}

TEST_F(DistinctPlacesTest, ListsEachDistinctPlaceOnceInByteOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> places;  // of "cs", in record order
    std::vector<std::string> lines;   // of "words.txt"
  };
  // Fills the whole 80-byte width of a words line, so it is written unpadded and shows that
  // nothing is cut.
  const std::string long_place = std::string(78, 'x') + "yz";
  // The expected orders match comparing places padded with blanks: tab (0x09) is below blank
  // (0x20), so "Bonn\tGermany" precedes "Bonn", while 'e' is above blank, so "Bonn" precedes
  // "Bonnet, France"; capitals precede small letters, a blank place sorts first, and the 0xC3 lead
  // byte sorts after every ASCII letter.
  const Case cases[] = {
      {"no records", {}, {}},
      {"same place twice", {"Oslo, Norway", "Oslo, Norway"}, {"Oslo, Norway"}},
      {"case only: capitals first",
       {"berlin, Germany", "Berlin, Germany", "BERLIN, Germany", "Berlin, Germany"},
       {"BERLIN, Germany", "Berlin, Germany", "berlin, Germany"}},
      {"prefix of a place that goes on with a letter",
       {"Bonnet, France", "Bonn"}, {"Bonn", "Bonnet, France"}},
      {"prefix of a place that goes on with a tab",
       {"Bonn", "Bonn\tGermany"}, {"Bonn\tGermany", "Bonn"}},
      {"8-bit bytes after ASCII",
       {"\xC3\x89vry, France", "Zurich, Switzerland", "Evry, France"},
       {"Evry, France", "Zurich, Switzerland", "\xC3\x89vry, France"}},
      {"blank place first", {"Oslo, Norway", ""}, {"", "Oslo, Norway"}},
      {"place of 80 characters", {long_place}, {long_place}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one folder, so each run must rewrite the outputs left by the case before it.
    run_phase(c.places);
    EXPECT_EQ(read_file("words.txt"), words_txt(c.lines));
    EXPECT_EQ(without_date(read_file("words.dbf")),
              without_date(place_table(unnumbered(c.lines))));
  }
}

TEST_F(DistinctPlacesTest, Cs1IsUpperCasedCopyAndCs2ExactCopy) {
  // 0xC5 0x84 is a UTF-8 letter; the byte table still maps its 0x84.
  run_phase({"Gda\xC5\x84sk, Poland", "Oslo, Norway", "Gda\xC5\x84sk, Poland"});

  const std::string cs = read_file("cs.dbf");
  EXPECT_EQ(without_date(read_file("cs2.dbf")), without_date(cs));

  // Affiliation record: flag 1, nr 8, csnr 4, cs 254, country 80, country2 80.
  constexpr std::size_t kHeader = 32 * 5 + 33, kRecord = 427;
  // Offsets within a record: country starts at 267, country2 at 347.
  constexpr std::size_t kCountry = 1 + 8 + 4 + 254, kCountry2 = kCountry + 80;
  // Exactly three records and nothing after them, so stepping by kRecord from kHeader visits each
  // record once.
  ASSERT_EQ(cs.size(), kHeader + 3 * kRecord);
  std::string expected = cs;
  for (std::size_t record = kHeader; record < cs.size(); record += kRecord) {
    for (std::size_t field : {kCountry, kCountry2}) {
      // Only the 80 bytes of each country field change; every other byte, the header included,
      // must match cs.dbf.
      expected.replace(record + field, 80,
                       platform::upper_case(cs.substr(record + field, 80)));
    }
  }
  // Shows that the place lies in a country field and that upper_case changed it, so expected
  // really differs from cs.
  EXPECT_NE(expected.find("GDA\xC5\x8ESK, POLAND"), std::string::npos);
  EXPECT_EQ(without_date(read_file("cs1.dbf")), without_date(expected));
}

TEST_F(DistinctPlacesTest, LeavesWordsOpenWithBothSwitchesOn) {
  platform::Runtime run;
  make_affiliations(run, "cs", {"Oslo, Norway", "Bergen, Norway"});
  convert::distinct_places(run);
  // Without close_all_tables the Runtime shows the state the phase ends in: area 1 selected, both
  // switches set, and words open with three fields and one record per distinct place, two here.
  EXPECT_EQ(run.current_area(), 1);
  EXPECT_TRUE(run.hide_deleted());
  EXPECT_TRUE(run.unique_indexes());
  ASSERT_TRUE(run.table_open());
  ASSERT_EQ(run.fields().size(), 3u);
  EXPECT_EQ(run.fields()[0].name, "WORD");
  EXPECT_EQ(run.record_count(), 2u);
}

TEST_F(DistinctPlacesTest, ReplacesFilesOfAnEarlierRun) {
  // Longer than every output, so an output written over it without truncation would keep a junk
  // tail and fail the equality checks.
  const std::string junk(5000, 'j');
  for (const char* name : {"cs1.dbf", "cs2.dbf", "ucountry.idx", "words.txt",
                           "temp.dbf", "words.dbf"}) {
    write_file(name, junk);
  }
  run_phase({"Rome, Italy"});

  EXPECT_EQ(read_file("words.txt"), words_txt({"Rome, Italy"}));
  EXPECT_EQ(without_date(read_file("words.dbf")),
            without_date(place_table({{"Rome, Italy", ""}})));
  EXPECT_EQ(without_date(read_file("cs2.dbf")),
            without_date(read_file("cs.dbf")));
  // For cs1.dbf and ucountry.idx only the rewrite is checked, not the content.
  EXPECT_NE(read_file("cs1.dbf"), junk);
  EXPECT_NE(read_file("ucountry.idx"), junk);
  // The Place record's structure rows; field_dec is never assigned and
  // stays blank.
  EXPECT_EQ(without_date(read_file("temp.dbf")),
            hex("03 000000 03000000 A100 1300 0000000000000000000000000000000000000000"
                "4649454C445F4E414D4500 43 00000000 0A 00 0000000000000000000000000000"
                "4649454C445F5459504500 43 00000000 01 00 0000000000000000000000000000"
                "4649454C445F4C454E0000 4E 00000000 03 00 0000000000000000000000000000"
                "4649454C445F44454300 00 4E 00000000 04 00 0000000000000000000000000000"
                "0D") +
                " word      c 80    " + " varname   c 10    " +
                " wordcount n  6    ");
}

}  // namespace
