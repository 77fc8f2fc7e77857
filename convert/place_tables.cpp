#include "convert/place_tables.h"

#include <string>

#include "convert/phases.h"
#include "platform/error.h"
#include "platform/text.h"

namespace convert {

namespace {

constexpr std::size_t kVarnameWidth = 10;

// Spellings of one place that differ only in case share this key; the
// blanks that fill `word` are no part of the place.
std::string group_key(const platform::Runtime& run) {
  return platform::upper_case(platform::trim_right(run.field("word")));
}

}  // namespace

std::string varname_of(std::uint64_t number) {
  std::string name = "v";
  name += std::to_string(number);
  if (name.size() > kVarnameWidth)
    throw platform::Error("cannot convert", "scopus.csv",
                          "more than 999,999,999 distinct places");
  return name;
}

// Keeps one spelling of each place in "words" (the first in byte order),
// copies the result to "words2", upper-cases "words", and numbers both
// tables in step: v1, v2, ...
void place_tables(platform::Runtime& run) {
  // Every spelling needs its own entry for the walk to see the whole group.
  run.set_unique_indexes(false);
  run.create_index("words", "upper(word)",
                   [&run] { return platform::upper_case(run.field("word")); });

  // Equal keys come in record order, so the first of each group is the
  // spelling that "words.txt" lists first; the others are flagged.
  while (!run.at_end()) {
    std::string vword = group_key(run);
    run.skip_record();
    while (group_key(run) == vword && !run.at_end()) {
      run.mark_deleted();
      run.skip_record();
    }
  }
  run.pack_table();
  run.close_indexes();

  run.copy_table("words2");
  run.for_each_record([&run] {
    run.assign_field("word", platform::upper_case(run.field("word")));
  });

  run.close_all_tables();
  run.select_area(1);
  run.open_table("words");
  run.select_area(2);
  run.open_table("words2");
  run.select_area(1);

  // "words2" is a copy of the packed "words", so both reach their end
  // together and the k-th record of each gets vk.
  for (std::uint64_t c = 1; !run.at_end(); ++c) {
    const std::string number = varname_of(c);
    run.assign_field("varname", number);
    run.select_area(2);
    run.assign_field("varname", number);
    run.skip_record();
    run.select_area(1);
    run.skip_record();
  }
}

}  // namespace convert
