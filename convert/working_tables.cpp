#include <string_view>

#include "convert/phases.h"

namespace convert {

namespace {

struct FieldRow {
  std::string_view name;
  std::string_view type;
  int length;
};

// `field_dec` is left blank (0) in every row.
constexpr FieldRow kCsRows[] = {
    {"nr", "c", 8},       {"csnr", "n", 4},      {"cs", "c", 254},
    {"country", "c", 80}, {"country2", "c", 80},
};

}  // namespace

// "line" and "cs" are made from rows of the structure table "temp"; "line"
// is wider than `field_len` holds, so its width goes partly into `field_dec`
// (480 + 256 x 79 = 20,704 characters).
void working_tables(platform::Runtime& run) {
  run.select_area(1);
  run.create_definition_table("temp");
  run.append_blank();
  run.assign_field("field_name", "line");
  run.assign_field("field_type", "c");
  run.assign_field("field_len", 480);
  run.assign_field("field_dec", 79);
  run.create_table_from("line", "temp");

  run.open_table("temp");
  run.for_each_record([&run] { run.mark_deleted(); });
  run.pack_table();
  for (const FieldRow& row : kCsRows) {
    run.append_blank();
    run.assign_field("field_name", row.name);
    run.assign_field("field_type", row.type);
    run.assign_field("field_len", row.length);
  }
  run.create_table_from("cs", "temp");
  run.open_table("cs");
}

}  // namespace convert
