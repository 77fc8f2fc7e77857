#ifndef TALVOREN_TESTS_LONG_AFFILIATIONS_H_
#define TALVOREN_TESTS_LONG_AFFILIATIONS_H_

// An export whose affiliations are mostly longer than the 254 bytes that
// "cs" keeps, made around that cut, with the place that each must get.

#include <string>
#include <vector>

namespace testing_util {

struct LongAffiliationCase {
  // One record of "cs" after the places are made: what the field keeps of
  // the affiliation, and the place. A blank `cs` is dropped by the run.
  struct Record {
    std::string cs;
    std::string place;
  };
  std::string what;
  std::string list;  // the line after its first column and comma
  std::vector<Record> records;
};

// One document a case, in this order.
std::vector<LongAffiliationCase> long_affiliation_cases();
// The export of those documents, with a header line.
std::string long_affiliation_export();

}  // namespace testing_util

#endif  // TALVOREN_TESTS_LONG_AFFILIATIONS_H_
