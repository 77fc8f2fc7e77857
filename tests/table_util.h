#ifndef TALVOREN_TESTS_TABLE_UTIL_H_
#define TALVOREN_TESTS_TABLE_UTIL_H_

// Small tables for the tests of the table services.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"

namespace testing_util {

struct FieldRow {
  const char* name;
  const char* type;
  double length;
  double decimals;
};

// Creates table `name` from these rows (through the definition table
// "tdef") and leaves it open, empty, in the current area.
inline void make_table(platform::Runtime& run, std::string_view name,
                       std::initializer_list<FieldRow> rows) {
  run.create_definition_table("tdef");
  for (const FieldRow& row : rows) {
    run.append_blank();
    run.assign_field("field_name", row.name);
    run.assign_field("field_type", row.type);
    run.assign_field("field_len", row.length);
    if (row.decimals != 0) run.assign_field("field_dec", row.decimals);
  }
  run.create_table_from(name, "tdef");
}

// Appends one record per value, each into the table's only or first field.
inline void append_values(platform::Runtime& run, std::string_view field,
                          const std::vector<std::string>& values) {
  for (const std::string& value : values) {
    run.append_blank();
    run.assign_field(field, value);
  }
}

// The trimmed values of `field` in the current order, from the first.
inline std::vector<std::string> walk(platform::Runtime& run, std::string_view field) {
  std::vector<std::string> seen;
  for (run.move_first(); !run.at_end(); run.skip_record()) {
    std::string_view value = run.field(field);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    seen.emplace_back(value);
  }
  return seen;
}

}  // namespace testing_util

#endif  // TALVOREN_TESTS_TABLE_UTIL_H_
