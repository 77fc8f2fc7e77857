#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/phases.h"
#include "platform/error.h"
#include "platform/runtime.h"
#include "tests/place_lists_util.h"
#include "tests/test_util.h"

namespace {

using testing_util::make_affiliations;
using testing_util::read_file;
using testing_util::write_file;

class CityListsTest : public testing_util::InTempDir {};

// The phase on a "cs2" of these places, in the run state that the phases
// before it leave; "temp.txt" stays open in `run`.
void run_phase(platform::Runtime& run, const std::vector<std::string>& places) {
  run.set_console_output(false);
  make_affiliations(run, "cs2", places);
  run.set_hide_deleted(true);
  run.close_all_tables();
  convert::city_lists(run);
}

TEST_F(CityListsTest, WritesSortedPlacesToBothFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> places;
    std::string temp_txt;
    std::string cities_txt;
  };
  const std::string long_place(80, 'L');
  const Case cases[] = {
      {"no place", {}, "", ""},
      {"one place", {"Oslo, Norway"}, "\nOslo, Norway", "Oslo, Norway"},
      {"duplicates and case pairs",
       {"oslo, Norway", "Oslo, Norway", "Bergen, Norway", "Oslo, Norway"},
       "\nBergen, Norway\nOslo, Norway\noslo, Norway",
       "Bergen, Norway\nOslo, Norway\noslo, Norway"},
      {"prefix of a longer place", {"Bonnet", "Bonn"}, "\nBonn\nBonnet", "Bonn\nBonnet"},
      {"empty first place", {"Rome, Italy", ""}, "\n\nRome, Italy", "\nRome, Italy"},
      {"first place of one character", {"Rome, Italy", "A"}, "\nA\nRome, Italy",
       "A\nRome, Italy"},
      {"first place of one letter and a blank", {"A B, Chad"}, "\nA B, Chad", "A B, Chad"},
      {"two characters: all in the head", {"Ab"}, "\nAb", "Ab"},
      {"place of 80 characters", {long_place}, "\n" + long_place, long_place},
      {"0x1A inside a place is dropped", {"Ro\x1Ame, Italy"}, "\nRo\x1Ame, Italy",
       "Rome, Italy"},
      {"0x1A within the first three bytes stays", {"\x1A"}, "\n\x1A", "\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Runtime run;
    run_phase(run, c.places);
    EXPECT_EQ(read_file("temp.txt"), c.temp_txt);
    EXPECT_EQ(read_file("cities.txt"), c.cities_txt);
  }
}

TEST_F(CityListsTest, CopiesEveryChunkWhateverTheSize) {
  // Places of 79 bytes make lines of 80; the first place sets the size.
  // "temp.txt" sizes around 3 + 512 k: the last read is full, short, or 0.
  for (std::size_t size : {514u, 515u, 516u, 1026u, 1027u, 1028u, 2000u}) {
    SCOPED_TRACE(size);
    std::vector<std::string> places;
    std::size_t rest = size;
    for (int k = 0; rest > 80; ++k, rest -= 80) {
      places.push_back("P" + std::to_string(100 + k) + std::string(75, 'x'));
    }
    places.push_back(std::string(rest - 1, 'A'));
    platform::Runtime run;
    run_phase(run, places);
    const std::string temp_txt = read_file("temp.txt");
    ASSERT_EQ(temp_txt.size(), size);
    EXPECT_EQ(read_file("cities.txt"), temp_txt.substr(1));
  }
}

TEST_F(CityListsTest, DropsEndOfFileBytesFromFullChunks) {
  // Line 1 fills the head and part of the first chunk; the 0x1A stands in
  // the first chunk, which is full, and the list goes on into a second one.
  std::vector<std::string> places = {"A" + std::string(60, 'a') + "\x1A" + "b"};
  for (char c = 'B'; c <= 'I'; ++c) places.push_back(std::string(70, c));
  platform::Runtime run;
  run_phase(run, places);
  std::string temp_txt = read_file("temp.txt");
  ASSERT_GT(temp_txt.size(), 3u + 512u);
  std::string expected = temp_txt.substr(1);
  expected.erase(expected.find('\x1A'), 1);
  EXPECT_EQ(read_file("cities.txt"), expected);
}

TEST_F(CityListsTest, LeavesTempTxtOpenAndReplacesEarlierFiles) {
  write_file("cities.txt", std::string(3000, 'c'));
  write_file("temp.txt", std::string(3000, 't'));
  write_file("country2.idx", std::string(3000, 'i'));
  write_file("inst.txt", "earlier");

  platform::Runtime run;
  run_phase(run, {"Oslo, Norway"});

  EXPECT_EQ(read_file("cities.txt"), "Oslo, Norway");
  EXPECT_FALSE(std::filesystem::exists("inst.txt"));
  EXPECT_NE(read_file("country2.idx"), std::string(3000, 'i'));
  EXPECT_FALSE(run.table_open());
  EXPECT_FALSE(run.unique_indexes());
  EXPECT_EQ(run.current_area(), 1);
  // Still the printed-line file: a further line reaches it, and closing it
  // adds nothing.
  EXPECT_TRUE(run.printed_output());
  run.print_line("x");
  run.close_printed_file();
  EXPECT_EQ(read_file("temp.txt"), "\nOslo, Norway\nx");
}

TEST_F(CityListsTest, CitiesTxtThatCannotBeWrittenEndsThePhase) {
  std::filesystem::create_directory("cities.txt");
  platform::Runtime run;
  try {
    run_phase(run, {"Oslo, Norway"});
    FAIL() << "no error";
  } catch (const platform::Error& error) {
    // Erasing it fails without a word; creating it cannot.
    EXPECT_STREQ(error.what(), "cannot create cities.txt: Is a directory");
  }
}

}  // namespace
