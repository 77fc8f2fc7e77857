#ifndef TALVOREN_PLATFORM_RUNTIME_H_
#define TALVOREN_PLATFORM_RUNTIME_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf_format.h"
#include "platform/os_file.h"
#include "platform/screen.h"

namespace platform {

class WorkArea;  // defined in runtime.cpp

// Computes an index key from the current record. Every key of one index has
// the same length.
using KeyFunction = std::function<std::string()>;

// Where the text of an imported record stands in its file, for an edit that
// needs more of a line than the record holds.
struct ImportedLine {
  std::uint64_t offset = 0;  // of the record's first byte in the file
  bool cut = false;          // text goes on past the record, not only line ends
};

// The bytes that importing fixed-width text drops at the end of a line: CR,
// LF and the end-of-file byte 0x1A.
bool is_line_end(char c);

// Edits the field bytes of one imported line (all fields, concatenated at
// full width) before the record is stored, so that a record that is
// reshaped on import is written once.
using ImportEdit =
    std::function<void(std::string& field_bytes, const ImportedLine& line)>;

// The state of one run, handed to every phase: the two work areas with their
// tables and indexes, the switches, the printed-line output file, the screen.
// File names are plain names in the current directory; tables get ".dbf",
// indexes ".idx", text files ".txt" when their name has no extension.
// Every failing file operation throws Error.
class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // ---- Work areas and tables -------------------------------------------
  void select_area(int area);  // 1 or 2
  int current_area() const;
  // Replaces the current area's table by this one, in record order, on its
  // first visible record (at the end when there is none).
  void open_table(std::string_view name);
  void close_all_tables();  // both areas, tables and indexes
  bool table_open() const;  // in the current area
  // An empty structure-definition table (field_name C10, field_type C1,
  // field_len N3, field_dec N4), open in the current area.
  void create_definition_table(std::string_view name);
  // Closes the current table, reads `definition`'s rows, and opens the new,
  // empty table `name` in the current area.
  void create_table_from(std::string_view name, std::string_view definition);
  const std::vector<Field>& fields() const;

  void append_blank();
  void assign_field(std::string_view field, std::string_view value);
  void assign_field(std::string_view field, double value);
  // The stored bytes of a field of the current record, at full width.
  // The view stays valid until the next operation on this Runtime.
  std::string_view field(std::string_view field) const;
  double number(std::string_view field) const;  // an N field, blank as 0
  void mark_deleted();
  bool deleted() const;
  void pack_table();

  void move_first();
  void skip_record();
  bool at_end() const;
  std::uint32_t record_number() const;  // of the current record; 0 at the end
  std::uint32_t record_count() const;   // every record, flagged ones too
  void for_each_record(const std::function<void()>& action);
  // A new table of the same fields with the visible records in the current
  // order. The current table stays open and current.
  void copy_table(std::string_view name);

  // Builds index `name` + ".idx" over every record; it becomes the current
  // order, on its first entry. With unique_indexes on, each key once.
  void create_index(std::string_view name, std::string_view key_text,
                    KeyFunction key);
  void close_indexes();

  void set_hide_deleted(bool on);
  bool hide_deleted() const;
  void set_unique_indexes(bool on);
  bool unique_indexes() const;

  // The field bytes of the current record (all fields, no flag byte).
  std::string_view record_bytes() const;

  // ---- Fixed-width text ------------------------------------------------
  void export_fixed_text(std::string_view file,
                         const std::vector<std::string>& fields,
                         ReadBack read_back = ReadBack::kNo);
  enum class LongLines {
    kPieces,     // a line longer than a piece goes on as the next record
    kWholeLine,  // one record per line; the rest beyond the record is dropped
  };
  void import_fixed_text(std::string_view file,
                         LongLines long_lines = LongLines::kPieces,
                         const ImportEdit& edit = {});

  // ---- Printed lines -----------------------------------------------------
  void open_printed_file(std::string_view name, ReadBack read_back = ReadBack::kNo);
  void set_printed_output(bool on);
  bool printed_output() const;
  void print_line(std::string_view text = {});
  void close_printed_file();
  void set_console_output(bool on);
  bool console_output() const;

  // ---- Screen ------------------------------------------------------------
  // Started on first use (a terminal is only touched when the run needs it).
  Screen& screen();
  // Drops pending answer fields and gives the terminal back.
  void close_screen();

 private:
  WorkArea& area();
  const WorkArea& area() const;

  std::unique_ptr<WorkArea> areas_[2];
  int current_ = 0;
  bool hide_deleted_ = false;
  bool unique_indexes_ = false;
  bool console_output_ = true;
  bool printed_output_ = false;
  OsFile printed_file_;
  std::unique_ptr<Screen> screen_;
};

}  // namespace platform

#endif  // TALVOREN_PLATFORM_RUNTIME_H_
