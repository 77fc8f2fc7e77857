// The table half of the runtime: work areas, tables, indexes, fixed-width
// text. Printed lines and the screen live in runtime_printed.cpp.

#include "platform/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "platform/dbf_format.h"
#include "platform/dbf_table.h"
#include "platform/error.h"
#include "platform/index_file.h"

namespace platform {

namespace {

constexpr std::size_t kTextBuffer = 256 * 1024;

std::string table_file(std::string_view name) { return std::string(name) + ".dbf"; }
std::string index_file(std::string_view name) { return std::string(name) + ".idx"; }

std::string text_file(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::size_t slash = name.find_last_of("/\\");
  bool has_extension =
      dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
  return has_extension ? std::string(name) : std::string(name) + ".txt";
}

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

const Field& find_field(const std::vector<Field>& fields, std::string_view name,
                        const std::string& file) {
  for (const Field& field : fields)
    if (same_name(field.name, name)) return field;
  throw Error("cannot find field", std::string(name), "not in " + file);
}

// The number a text shows: leading blanks, an optional sign, digits with an
// optional decimal point; anything else ends it. No digits give 0.
double parse_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
  bool point = false;
  bool digits = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += c;
  }
  return digits ? std::strtod(number.c_str(), nullptr) : 0.0;
}

// A numeric field's bytes: rounded to its decimals (halves away from zero)
// and right-aligned. A value that does not fit is an error, never a field of
// asterisks.
std::string format_number(double value, const Field& field, const std::string& file) {
  double scale = std::pow(10.0, field.decimals);
  double rounded = std::round(value * scale) / scale;
  if (rounded == 0) rounded = 0;  // no "-0"
  std::string text;
  if (std::isfinite(rounded)) {
    int length = std::snprintf(nullptr, 0, "%.*f", field.decimals, rounded);
    text.resize(static_cast<std::size_t>(length) + 1);
    std::snprintf(text.data(), text.size(), "%.*f", field.decimals, rounded);
    text.resize(static_cast<std::size_t>(length));
  } else {
    text = std::isnan(value) ? "nan" : "inf";
  }
  if (!std::isfinite(rounded) || text.size() > static_cast<std::size_t>(field.width))
    throw Error("cannot write", file,
                "the value " + text + " does not fit field " + field.name + " (" +
                    std::to_string(field.width) + " wide)");
  return std::string(static_cast<std::size_t>(field.width) - text.size(), ' ') + text;
}

}  // namespace

bool is_line_end(char c) { return c == '\r' || c == '\n' || c == 0x1A; }

// One numbered work area: its table, its index (the current order when
// open), and its current record.
class WorkArea {
 public:
  struct Index {
    std::string file;
    std::string key_text;
    KeyFunction key;
    bool unique = false;
    std::vector<std::uint32_t> order;  // record numbers in visiting order
  };

  std::optional<DbfTable> table;
  std::optional<Index> index;
  std::uint32_t record = 0;  // 0 at the end
  std::size_t entry = 0;     // position in index.order while an index is open
  std::string blank;         // flag and fields of a blank record

  void attach(DbfTable opened) {
    table.emplace(std::move(opened));
    blank.assign(table->record_length(), ' ');
    record = 0;
    entry = 0;
  }

  void close() {
    index.reset();
    record = 0;
    if (!table) return;
    DbfTable closing = std::move(*table);
    table.reset();
    closing.close();
  }

  bool hidden(std::uint32_t number, bool hide_deleted) {
    return hide_deleted && table->record(number)[0] == dbf::kDeletedFlag;
  }

  // Stands on the first visible record at or after `from` in record order,
  // or on entry `from` of the index.
  void settle(std::size_t from, bool hide_deleted) {
    if (!table) return;
    if (index) {
      entry = from;
      while (entry < index->order.size() && hidden(index->order[entry], hide_deleted))
        ++entry;
      record = entry < index->order.size() ? index->order[entry] : 0;
    } else {
      std::uint32_t number = static_cast<std::uint32_t>(from);
      while (number <= table->record_count() && hidden(number, hide_deleted)) ++number;
      record = number <= table->record_count() ? number : 0;
    }
  }

  void go_first(bool hide_deleted) { settle(index ? 0 : 1, hide_deleted); }

  void skip(bool hide_deleted) {
    if (record == 0) return;
    settle(index ? entry + 1 : std::size_t{record} + 1, hide_deleted);
  }

  const char* current() {
    return record == 0 ? blank.data() : table->record(record);
  }
};

Runtime::Runtime() {
  areas_[0] = std::make_unique<WorkArea>();
  areas_[1] = std::make_unique<WorkArea>();
}

Runtime::~Runtime() {
  try {
    close_all_tables();
  } catch (...) {
    // A run that ends normally has closed its tables already and seen any
    // failure; here the run is ending on an error of its own.
  }
}

WorkArea& Runtime::area() { return *areas_[current_]; }
const WorkArea& Runtime::area() const { return *areas_[current_]; }

namespace {

WorkArea& require_table(WorkArea& area, int number, const char* operation) {
  if (!area.table)
    throw Error(operation, "work area " + std::to_string(number),
                "no table is open there");
  return area;
}

// Builds index `file` over every record of the area's table, writes it, and
// makes it the area's order. The key function reads the current record, so
// every record is made current in turn; hidden or not plays no part.
void build_index(WorkArea& here, const std::string& file,
                 const std::string& key_text, KeyFunction key, bool unique) {
  idx::Builder builder(file, unique);
  for (std::uint32_t number = 1; number <= here.table->record_count(); ++number) {
    here.record = number;
    builder.add(key(), number);
  }
  here.record = 0;
  builder.finish();
  idx::write_index_file(file, key_text, unique, builder);
  here.index = WorkArea::Index{file, key_text, std::move(key), unique, builder.records()};
}

}  // namespace

// ---- Work areas and tables ---------------------------------------------

void Runtime::select_area(int area) {
  if (area != 1 && area != 2)
    throw Error("cannot select", "work area " + std::to_string(area),
                "there are work areas 1 and 2");
  current_ = area - 1;
}

int Runtime::current_area() const { return current_ + 1; }

void Runtime::open_table(std::string_view name) {
  WorkArea& here = area();
  here.close();
  here.attach(DbfTable::open(table_file(name)));
  here.go_first(hide_deleted_);
}

void Runtime::close_all_tables() {
  std::exception_ptr first_failure;
  for (auto& each : areas_) {
    try {
      each->close();
    } catch (...) {
      if (!first_failure) first_failure = std::current_exception();
    }
  }
  if (first_failure) std::rethrow_exception(first_failure);
}

bool Runtime::table_open() const { return area().table.has_value(); }

void Runtime::create_definition_table(std::string_view name) {
  WorkArea& here = area();
  here.close();
  here.attach(DbfTable::create(table_file(name), {{"FIELD_NAME", 'C', 10, 0, 0},
                                                  {"FIELD_TYPE", 'C', 1, 0, 0},
                                                  {"FIELD_LEN", 'N', 3, 0, 0},
                                                  {"FIELD_DEC", 'N', 4, 0, 0}}));
}

void Runtime::create_table_from(std::string_view name, std::string_view definition) {
  WorkArea& here = area();
  here.close();

  std::vector<Field> fields;
  {
    DbfTable rows = DbfTable::open(table_file(definition));
    const std::string& file = rows.file_name();
    const Field& name_column = find_field(rows.fields(), "field_name", file);
    const Field& type_column = find_field(rows.fields(), "field_type", file);
    const Field& len_column = find_field(rows.fields(), "field_len", file);
    const Field& dec_column = find_field(rows.fields(), "field_dec", file);
    auto column = [](const char* row, const Field& field) {
      return std::string_view(row + 1 + field.offset, static_cast<std::size_t>(field.width));
    };
    for (std::uint32_t number = 1; number <= rows.record_count(); ++number) {
      const char* row = rows.record(number);
      if (hide_deleted_ && row[0] == dbf::kDeletedFlag) continue;
      std::string_view field_name = column(row, name_column);
      while (!field_name.empty() && field_name.back() == ' ') field_name.remove_suffix(1);
      std::string upper_name;
      for (char c : field_name) upper_name += ascii_upper(c);
      int length = static_cast<int>(parse_number(column(row, len_column)));
      int decimals = static_cast<int>(parse_number(column(row, dec_column)));
      fields.push_back(dbf::field_of_size(std::move(upper_name),
                                          ascii_upper(column(row, type_column)[0]),
                                          {length, decimals}));
    }
    rows.close();
  }
  here.attach(DbfTable::create(table_file(name), std::move(fields)));
}

const std::vector<Field>& Runtime::fields() const {
  static const std::vector<Field> kNoFields;
  return area().table ? area().table->fields() : kNoFields;
}

void Runtime::append_blank() {
  WorkArea& here = require_table(area(), current_area(), "cannot append to");
  if (here.index)
    throw Error("cannot append to", here.table->file_name(),
                "an index is open, and indexes are not updated");
  here.record = here.table->append(dbf::kLiveFlag, here.blank.data() + 1);
}

void Runtime::assign_field(std::string_view field, std::string_view value) {
  WorkArea& here = require_table(area(), current_area(), "cannot write");
  const Field& target = find_field(here.table->fields(), field, here.table->file_name());
  if (target.type == 'N') {
    assign_field(field, parse_number(value));
    return;
  }
  // As with reading, the end of the table is a blank record that takes no
  // changes.
  if (here.record == 0) return;
  char* bytes = here.table->mutable_record(here.record) + 1 + target.offset;
  std::size_t width = static_cast<std::size_t>(target.width);
  std::size_t copied = std::min(width, value.size());
  // An empty value may have no bytes at all: a null pointer, which memcpy
  // must not be given even for nothing.
  if (copied > 0) std::memcpy(bytes, value.data(), copied);
  std::memset(bytes + copied, ' ', width - copied);
}

void Runtime::assign_field(std::string_view field, double value) {
  WorkArea& here = require_table(area(), current_area(), "cannot write");
  const std::string& file = here.table->file_name();
  const Field& target = find_field(here.table->fields(), field, file);
  if (target.type != 'N')
    throw Error("cannot write", file,
                "field " + target.name + " holds characters, not a number");
  std::string text = format_number(value, target, file);
  if (here.record == 0) return;
  std::memcpy(here.table->mutable_record(here.record) + 1 + target.offset,
              text.data(), text.size());
}

std::string_view Runtime::field(std::string_view field) const {
  WorkArea& here = *areas_[current_];  // reading may move the record window
  require_table(here, current_area(), "cannot read");
  const Field& source = find_field(here.table->fields(), field, here.table->file_name());
  return std::string_view(here.current() + 1 + source.offset,
                          static_cast<std::size_t>(source.width));
}

double Runtime::number(std::string_view field) const {
  return parse_number(this->field(field));
}

void Runtime::mark_deleted() {
  WorkArea& here = area();
  if (!here.table || here.record == 0) return;
  here.table->mutable_record(here.record)[0] = dbf::kDeletedFlag;
}

bool Runtime::deleted() const {
  WorkArea& here = *areas_[current_];  // reading may move the record window
  return here.table && here.record != 0 && here.current()[0] == dbf::kDeletedFlag;
}

void Runtime::pack_table() {
  WorkArea& here = require_table(area(), current_area(), "cannot pack");
  here.table->pack();
  if (here.index) {
    // Record numbers have changed: the index is made again from its keys.
    WorkArea::Index old = std::move(*here.index);
    here.index.reset();
    build_index(here, old.file, old.key_text, old.key, old.unique);
  }
  here.go_first(hide_deleted_);
}

void Runtime::move_first() { area().go_first(hide_deleted_); }

void Runtime::skip_record() { area().skip(hide_deleted_); }

bool Runtime::at_end() const { return area().record == 0; }

std::uint32_t Runtime::record_number() const { return area().record; }

std::uint32_t Runtime::record_count() const {
  return area().table ? area().table->record_count() : 0;
}

void Runtime::for_each_record(const std::function<void()>& action) {
  // The walk stays in the area it began in, whatever the action selects.
  WorkArea& here = area();
  here.go_first(hide_deleted_);
  while (here.record != 0) {
    action();
    here.skip(hide_deleted_);
  }
}

void Runtime::copy_table(std::string_view name) {
  WorkArea& here = require_table(area(), current_area(), "cannot copy");
  std::string file = table_file(name);
  if (file == here.table->file_name())
    throw Error("cannot create", file, "it is the table being copied");
  DbfTable copy = DbfTable::create(file, here.table->fields());
  for (here.go_first(hide_deleted_); here.record != 0; here.skip(hide_deleted_)) {
    const char* bytes = here.table->record(here.record);
    copy.append(bytes[0], bytes + 1);
  }
  copy.close();
}

void Runtime::create_index(std::string_view name, std::string_view key_text,
                           KeyFunction key) {
  WorkArea& here = require_table(area(), current_area(), "cannot index");
  here.index.reset();
  build_index(here, index_file(name), std::string(key_text), std::move(key),
                  unique_indexes_);
  here.go_first(hide_deleted_);
}

void Runtime::close_indexes() { area().index.reset(); }

void Runtime::set_hide_deleted(bool on) { hide_deleted_ = on; }
bool Runtime::hide_deleted() const { return hide_deleted_; }
void Runtime::set_unique_indexes(bool on) { unique_indexes_ = on; }
bool Runtime::unique_indexes() const { return unique_indexes_; }

std::string_view Runtime::record_bytes() const {
  WorkArea& here = *areas_[current_];  // reading may move the record window
  require_table(here, current_area(), "cannot read");
  return std::string_view(here.current() + 1, here.table->record_length() - 1);
}

// ---- Fixed-width text ----------------------------------------------------

void Runtime::export_fixed_text(std::string_view file,
                                const std::vector<std::string>& fields,
                                ReadBack read_back) {
  WorkArea& here = require_table(area(), current_area(), "cannot export");
  std::vector<Field> listed;
  if (fields.empty()) {
    listed = here.table->fields();
  } else {
    for (const std::string& name : fields)
      listed.push_back(find_field(here.table->fields(), name, here.table->file_name()));
  }

  OsFile out(text_file(file), OsFile::Mode::kCreate, read_back);
  std::string buffer;
  buffer.reserve(kTextBuffer);
  std::uint64_t written = 0;
  auto write_out = [&] {
    out.write_at(written, buffer.data(), buffer.size());
    written += buffer.size();
    buffer.clear();
  };
  for (here.go_first(hide_deleted_); here.record != 0; here.skip(hide_deleted_)) {
    const char* bytes = here.table->record(here.record) + 1;
    for (const Field& field : listed)
      buffer.append(bytes + field.offset, static_cast<std::size_t>(field.width));
    buffer += "\r\n";
    if (buffer.size() >= kTextBuffer) write_out();
  }
  write_out();
  out.close();
}

void Runtime::import_fixed_text(std::string_view file, LongLines long_lines,
                                const ImportEdit& edit) {
  WorkArea& here = require_table(area(), current_area(), "cannot import into");
  if (here.index)
    throw Error("cannot append to", here.table->file_name(),
                "an index is open, and indexes are not updated");
  DbfTable& table = *here.table;
  const std::vector<Field>& fields = table.fields();
  const std::size_t width = table.record_length() - 1;
  // A piece is at most this long when long lines are cut into pieces.
  const std::size_t piece_limit = long_lines == LongLines::kPieces
                                      ? table.record_length() + 2 * fields.size() + 1023
                                      : SIZE_MAX;

  OsFile in(text_file(file), OsFile::Mode::kRead);
  std::vector<char> buffer(kTextBuffer);
  std::string record(width, ' ');
  std::size_t held = 0;        // bytes of the piece in `record`, at most width
  std::size_t piece = 0;       // bytes of the piece so far
  bool text_beyond = false;    // the piece goes on past width with text
  std::uint64_t read_before = 0;  // bytes of the file before `buffer`
  std::uint64_t piece_start = 0;  // where the piece begins in the file

  auto store = [&] {
    // Line-end bytes at the end of the piece go; when text follows past
    // the width, they are not at its end.
    std::size_t length = held;
    if (!text_beyond)
      while (length > 0 && is_line_end(record[length - 1])) --length;
    std::memset(record.data() + length, ' ', width - length);
    for (const Field& field : fields) {
      if (field.type != 'N') continue;
      std::size_t field_width = static_cast<std::size_t>(field.width);
      std::string text = format_number(
          parse_number(std::string_view(record).substr(field.offset, field_width)),
          field, table.file_name());
      record.replace(field.offset, field_width, text);
    }
    if (edit) {
      edit(record, ImportedLine{piece_start, text_beyond});
      if (record.size() != width)
        throw Error("cannot append to", table.file_name(),
                    "an edited record of " + std::to_string(record.size()) +
                        " bytes, expected " + std::to_string(width));
    }
    here.record = table.append(dbf::kLiveFlag, record.data());
    held = 0;
    piece = 0;
    text_beyond = false;
  };

  std::size_t got;
  while ((got = in.read(buffer.data(), buffer.size())) > 0) {
    std::size_t at = 0;
    while (at < got) {
      if (piece == 0) piece_start = read_before + at;
      std::size_t room = std::min(got - at, piece_limit - piece);
      const char* start = buffer.data() + at;
      const void* line_feed = std::memchr(start, '\n', room);
      std::size_t take =
          line_feed ? static_cast<std::size_t>(static_cast<const char*>(line_feed) - start) + 1
                    : room;
      std::size_t copied = std::min(take, width - held);
      std::memcpy(record.data() + held, start, copied);
      held += copied;
      for (std::size_t i = copied; i < take && !text_beyond; ++i)
        if (!is_line_end(start[i])) text_beyond = true;
      piece += take;
      at += take;
      if (line_feed || piece == piece_limit) store();
    }
    read_before += got;
  }
  if (piece > 0) store();  // a last line without a line feed
  in.close();
}

}  // namespace platform
