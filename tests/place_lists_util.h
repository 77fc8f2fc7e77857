#ifndef TALVOREN_TESTS_PLACE_LISTS_UTIL_H_
#define TALVOREN_TESTS_PLACE_LISTS_UTIL_H_

// Fixtures shared by the tests of the place lists: an Affiliation table as
// place normalisation leaves it, and the expected bytes of a Place table.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"
#include "tests/table_util.h"
#include "tests/test_util.h"

namespace testing_util {

// Creates table `name` with the fields of the Affiliation record and one
// record per place, the place in both `country` and `country2`, and leaves
// it open in the current area on its first record.
inline void make_affiliations(platform::Runtime& run, std::string_view name,
                              const std::vector<std::string>& places) {
  make_table(run, name, {{"nr", "c", 8, 0}, {"csnr", "n", 4, 0},
                         {"cs", "c", 254, 0}, {"country", "c", 80, 0},
                         {"country2", "c", 80, 0}});
  int nr = 0;
  for (const std::string& place : places) {
    run.append_blank();
    run.assign_field("nr", std::to_string(++nr));
    run.assign_field("csnr", 1.0);
    run.assign_field("cs", "Institute, " + place);
    run.assign_field("country", place);
    run.assign_field("country2", place);
  }
  run.open_table(name);
}

struct PlaceRecord {
  std::string word;
  std::string varname;
};

// The whole file of a Place table ("words", "words2") holding `records`,
// with its date bytes zeroed; `wordcount` is 0 in every record.
inline std::string place_table(const std::vector<PlaceRecord>& records) {
  auto descriptor = [](std::string_view name, char type, int width) {
    std::string bytes(32, '\0');
    bytes.replace(0, name.size(), name);
    bytes[11] = type;
    bytes[16] = static_cast<char>(width);
    return bytes;
  };
  std::uint32_t count = static_cast<std::uint32_t>(records.size());
  std::string file(32, '\0');
  file[0] = 0x03;
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<char>(count >> (8 * i));
  file[8] = static_cast<char>(32 * 3 + 33);  // header length
  file[10] = 1 + 80 + 10 + 6;                // record length
  file += descriptor("WORD", 'C', 80);
  file += descriptor("VARNAME", 'C', 10);
  file += descriptor("WORDCOUNT", 'N', 6);
  file += '\x0D';
  for (const PlaceRecord& record : records) {
    file += ' ' + padded(record.word, 80) + padded(record.varname, 10) +
            "     0";
  }
  return file;
}

}  // namespace testing_util

#endif  // TALVOREN_TESTS_PLACE_LISTS_UTIL_H_
