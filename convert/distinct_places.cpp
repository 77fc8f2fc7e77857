#include <string>

#include "convert/phases.h"
#include "platform/byte_stream.h"
#include "platform/text.h"

namespace convert {

// cs -> cs1 (places upper-cased) and cs2; the distinct places of cs2 go to
// "words.txt" through a unique index, and from there into a new table
// "words", which the next phase thins out and numbers.
void distinct_places(platform::Runtime& run) {
  run.copy_table("cs1");
  run.copy_table("cs2");

  run.open_table("cs1");
  run.for_each_record([&run] {
    run.assign_field("country", platform::upper_case(run.field("country")));
  });
  run.for_each_record([&run] {
    run.assign_field("country2", platform::upper_case(run.field("country2")));
  });

  run.open_table("cs2");
  run.set_hide_deleted(true);
  run.set_unique_indexes(true);

  platform::erase_file("ucountry.idx");
  // The whole stored value, blanks and case included: places that differ
  // only in case each keep a line of their own.
  run.create_index("ucountry", "country",
                   [&run] { return std::string(run.field("country")); });

  platform::erase_file("words.txt");
  run.export_fixed_text("words.txt", {"country"}, platform::ReadBack::kYes);

  // The Place record, described row by row; field_dec stays blank (0).
  platform::erase_file("temp.dbf");
  run.create_definition_table("temp");
  run.append_blank();
  run.assign_field("field_name", "word");
  run.assign_field("field_type", "c");
  run.assign_field("field_len", 80.0);
  run.append_blank();
  run.assign_field("field_name", "varname");
  run.assign_field("field_type", "c");
  run.assign_field("field_len", 10.0);
  run.append_blank();
  run.assign_field("field_name", "wordcount");
  run.assign_field("field_type", "n");
  run.assign_field("field_len", 6.0);

  platform::erase_file("words.dbf");
  run.create_table_from("words", "temp");
  run.import_fixed_text("words.txt");
}

}  // namespace convert
