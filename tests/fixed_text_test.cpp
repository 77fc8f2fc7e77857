/*
 * Checks how platform::Runtime moves fixed-width text into and out of a table. import_fixed_text
 * cuts each line into the table's fields by byte position; an optional edit callback sees each
 * record, with its line's offset and cut flag, before the record is stored. export_fixed_text
 * writes the visible records in the current order as CRLF lines. Each test runs in a fresh
 * temporary directory through InTempDir, writes its input with write_file, builds the table with
 * make_table and reads the result back with records_of or read_file. Names given without an
 * extension get .txt.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/runtime.h"
#include "tests/table_util.h"
#include "tests/test_util.h"

namespace {

using testing_util::append_values;
using testing_util::make_table;
using testing_util::read_file;
using testing_util::write_file;
using LongLines = platform::Runtime::LongLines;
using Records = std::vector<std::string>;

class FixedText : public testing_util::InTempDir {};

// The field bytes of every record, in record order.
Records records_of(platform::Runtime& run) {
  Records seen;
  // Walks from move_first until at_end, so the list follows whatever order and visibility the
  // runtime applies at the time.
  for (run.move_first(); !run.at_end(); run.skip_record())
    seen.emplace_back(run.record_bytes());
  return seen;
}

TEST_F(FixedText, ImportCutsLinesIntoFields) {
  struct Case {
    const char* name;
    std::string file;
    Records records;  // a C3, n N4
  };
  // The record is 7 bytes: a takes bytes 0-2 and n bytes 3-6, so "abc  42" gives a = abc and n =
  // 42, and a missing or blank n comes back as 0, right-aligned in 4 bytes. In "numbers", 1.6
  // becomes 2, 12x4 stops at the x and gives 12, and +7 drops its sign. CR and end-of-file bytes
  // are dropped only at a line's end: a\rb keeps its CR, and a lone end-of-file byte after the
  // last LF still makes a blank record.
  const Case cases[] = {
      {"empty file", "", {}},
      {"empty line", "\n", {"      0"}},
      {"CR LF", "ab\r\n", {"ab    0"}},
      {"last line without LF", "abc  42\r\nxyz", {"abc  42", "xyz   0"}},
      {"line-end bytes at the end", "abc\x1A\r\n\r\n", {"abc   0", "      0"}},
      {"a lone end-of-file byte after the last LF", "x\r\r\n\x1A", {"x     0", "      0"}},
      {"line-end bytes inside the line", "a\rb\n", {"a\rb   0"}},
      {"line-end bytes past the width", "abc  4\r\r\r\n", {"abc   4"}},
      {"longer than the record", "abc  42dropped\n", {"abc  42"}},
      {"numbers", "abc 1.6\nabc  -3\nabc12x4\nabc    \nabc+7  \n",
       {"abc   2", "abc  -3", "abc  12", "abc   0", "abc   7"}},
  };
  for (const Case& c : cases) {
    write_file("in.txt", c.file);
    // A fresh Runtime per case, so no table or record from an earlier case is seen.
    platform::Runtime run;
    make_table(run, "t", {{"a", "c", 3, 0}, {"n", "n", 4, 0}});
    // The name is "in" while the file is in.txt, because the import adds the .txt extension.
    run.import_fixed_text("in");
    EXPECT_EQ(records_of(run), c.records) << c.name;
  }
}

TEST_F(FixedText, LongLinesGoOnAsPiecesOrAreCut) {
  // One field 5 wide: a piece is at most 6 + 2 + 1023 = 1031 bytes.
  const std::string a(1031, 'A');
  const std::string huge = std::string(300'000, 'C') + "xyz";  // past the read buffer
  struct Case {
    const char* name;
    std::string file;
    Records pieces;
    Records whole_lines;
  };
  // With kPieces, a line longer than a piece goes on as further records, so "a piece and more"
  // gives a second record from the B's; kWholeLine keeps one record per line and drops the rest.
  // In "a piece ending in CR", the CR falls just past the first piece, so only kPieces makes a
  // second, blank record from it. CRs that are followed by text are kept, cut to the 5-byte width.
  const Case cases[] = {
      {"a piece and more", a + "BBBBBBBBBB\n", {"AAAAA", "BBBBB"}, {"AAAAA"}},
      {"exactly a piece", a.substr(1) + "\n", {"AAAAA"}, {"AAAAA"}},
      {"a piece ending in CR", a.substr(1) + "\r\n", {"AAAAA", "     "}, {"AAAAA"}},
      {"text after line-end bytes", "ab\r\r\r\rX\n", {"ab\r\r\r"}, {"ab\r\r\r"}},
  };
  for (const Case& c : cases) {
    // Both modes read the same file contents, each with its own Runtime and a freshly written
    // file.
    for (LongLines mode : {LongLines::kPieces, LongLines::kWholeLine}) {
      write_file("in.txt", c.file);
      platform::Runtime run;
      make_table(run, "t", {{"f", "c", 5, 0}});
      run.import_fixed_text("in.txt", mode);
      EXPECT_EQ(records_of(run), mode == LongLines::kPieces ? c.pieces : c.whole_lines)
          << c.name;
    }
  }

  // The first line, huge plus CRLF, runs past the read buffer; D and E begin 2 and 4 bytes after
  // huge, and E has no closing LF.
  write_file("in.txt", huge + "\r\nD\nE");
  platform::Runtime run;
  make_table(run, "t", {{"f", "c", 5, 0}});
  // Where each line begins, also past the read buffer, and which goes on.
  std::vector<std::pair<std::uint64_t, bool>> where;
  // The callback only records each line's offset and cut flag and leaves the bytes alone. Only the
  // first line is cut, and the offsets keep counting across buffer refills: D starts at 300,005
  // and E at 300,007.
  run.import_fixed_text("in", LongLines::kWholeLine,
                        [&](std::string&, const platform::ImportedLine& line) {
                          where.emplace_back(line.offset, line.cut);
                        });
  EXPECT_EQ(records_of(run), (Records{"CCCCC", "D    ", "E    "}));
  EXPECT_EQ(where, (std::vector<std::pair<std::uint64_t, bool>>{
                       {0, true}, {huge.size() + 2, false}, {huge.size() + 4, false}}));
  // make_table replaces t, so the three records above are not counted with the pieces.
  make_table(run, "t", {{"f", "c", 5, 0}});
  run.import_fixed_text("in", LongLines::kPieces);
  // 300,005 bytes up to the LF: 290 full pieces and one of 1,015.
  ASSERT_EQ(run.record_count(), 291u + 2);
  Records pieces = records_of(run);
  // Index 290 is the 1,015-byte last piece; it starts at 290 × 1031 = 298,990, before the xyz, so
  // its 5 bytes are still C's.
  EXPECT_EQ(pieces[290], "CCCCC");
  EXPECT_EQ(pieces[291], "D    ");
}

TEST_F(FixedText, ImportEditSeesEachRecordBeforeItIsStored) {
  // The second line is 8 bytes against a 7-byte record, so it is cut to 1234567 and flagged as
  // cut; the short first line is padded.
  write_file("in.txt", "ab\n12345678\n");
  platform::Runtime run;
  make_table(run, "t", {{"a", "c", 3, 0}, {"n", "n", 4, 0}});
  Records seen;
  std::vector<std::pair<std::uint64_t, bool>> where;  // offset, cut
  run.import_fixed_text("in", LongLines::kPieces,
                        [&](std::string& bytes, const platform::ImportedLine& line) {
                          seen.push_back(bytes);
                          where.emplace_back(line.offset, line.cut);
                          // A change made in place is what gets stored, as long as the length
                          // stays the same; the edit sees the padded record, not the raw line.
                          bytes[0] = '#';
                        });
  EXPECT_EQ(seen, (Records{"ab    0", "1234567"}));
  // Offsets are line starts in the file, so the second line begins after "ab\n", at 3.
  EXPECT_EQ(where, (std::vector<std::pair<std::uint64_t, bool>>{{0, false}, {3, true}}));
  EXPECT_EQ(records_of(run), (Records{"#b    0", "#234567"}));

  try {
    // An edit that changes the record's length is refused, and the error names both the edited and
    // the expected length.
    run.import_fixed_text("in", LongLines::kPieces, [](std::string& bytes, const platform::ImportedLine&) { bytes += "x"; });
    ADD_FAILURE() << "no error for a record that grew";
  } catch (const platform::Error& error) {
    EXPECT_STREQ(error.what(), "cannot append to t.dbf: an edited record of 8 bytes, expected 7");
  }
  try {
    // The error names the file with its added .txt and gives the system's message for the failed
    // open.
    run.import_fixed_text("missing");
    ADD_FAILURE() << "no error for a missing file";
  } catch (const platform::Error& error) {
    EXPECT_STREQ(error.what(), "cannot open missing.txt: No such file or directory");
  }
}

TEST_F(FixedText, ExportWritesVisibleRecordsInTheCurrentOrder) {
  platform::Runtime run;
  // The record is 3 + 4 + 2 = 9 bytes wide; n gets 2, 0, 1 and 3, each letter's distance from 'a'.
  make_table(run, "t", {{"a", "c", 3, 0}, {"n", "n", 4, 0}, {"b", "c", 2, 0}});
  for (const char* a : {"c", "a", "b", "d"}) {
    run.append_blank();
    run.assign_field("a", a);
    run.assign_field("n", static_cast<double>(a[0] - 'a'));
    run.assign_field("b", "zz");
  }
  // The current record is the last one appended, d; with hide_deleted still off, it is exported
  // all the same.
  run.mark_deleted();  // "d"
  // An empty field list writes every field in table order, and "all" gains .txt.
  run.export_fixed_text("all", {});
  EXPECT_EQ(read_file("all.txt"),
            "c     2zz\r\na     0zz\r\nb     1zz\r\nd     3zz\r\n");

  run.set_hide_deleted(true);
  run.create_index("a", "a", [&run] { return std::string(run.field("a")); });
  // Field names match without regard to case and come out in the listed order, and an extension
  // already given is kept; d is now hidden, and the index on a sets the order.
  run.export_fixed_text("some.dat", {"B", "a"});
  EXPECT_EQ(read_file("some.dat"), "zza  \r\nzzb  \r\nzzc  \r\n");

  // An empty result still replaces the file.
  make_table(run, "empty", {{"a", "c", 3, 0}});
  run.export_fixed_text("some.dat", {"a"});
  EXPECT_EQ(read_file("some.dat"), "");

  try {
    // The unknown field is reported against the current table, here empty.dbf.
    run.export_fixed_text("x", {"nope"});
    ADD_FAILURE() << "no error for an unknown field";
  } catch (const platform::Error& error) {
    EXPECT_STREQ(error.what(), "cannot find field nope: not in empty.dbf");
  }
}

// A place list written and read back as the place tables do it.
TEST_F(FixedText, ExportedLinesImportIntoAWiderTable) {
  const std::string full(80, 'p');
  platform::Runtime run;
  make_table(run, "cs2", {{"country", "c", 80, 0}});
  append_values(run, "country", {"Oslo, Norway", full, ""});
  run.export_fixed_text("words", {"country"});
  // Each exported line is the full 80-byte field plus CRLF, blanks included, so the empty value
  // still takes 82 bytes.
  EXPECT_EQ(read_file("words.txt").size(), 3u * 82);

  make_table(run, "words", {{"word", "c", 80, 0}, {"varname", "c", 10, 0},
                            {"wordcount", "n", 6, 0}});
  // Each 80-byte line fills word exactly, so varname stays blank and wordcount stays 0, since the
  // lines hold nothing past byte 80.
  run.import_fixed_text("words");
  const std::string rest = std::string(10, ' ') + "     0";
  EXPECT_EQ(records_of(run),
            (Records{"Oslo, Norway" + std::string(68, ' ') + rest, full + rest,
                     std::string(80, ' ') + rest}));
}

}  // namespace
