/*
 * Tests of the table files the runtime writes and reads, checked byte for byte against hand-built
 * layouts and through the Runtime's record calls. make_t and t_layout describe the same
 * three-field table "t", one built through the runtime and one as the bytes expected. A test
 * usually lets its Runtime leave scope before reading the file, and compares with without_date
 * applied. Further tests cover widths over 255, value formatting and refused values, the end of
 * the table, layouts refused on creation or opening, thousands of records through pack and
 * reopening, and a write failure forced by a file-size limit.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dbf_format.h"
#include "platform/error.h"
#include "platform/os_file.h"
#include "platform/runtime.h"
#include "tests/table_util.h"
#include "tests/test_util.h"

namespace {

using testing_util::append_values;
using testing_util::hex;
using testing_util::make_table;
using testing_util::read_file;
using testing_util::walk;
using testing_util::without_date;
using testing_util::write_file;

class DbfTable : public testing_util::InTempDir {};

// A value with no blank comes back whole, since find then gives npos and substr takes everything.
std::string first_word(platform::Runtime& run, std::string_view field) {
  std::string_view value = run.field(field);
  return std::string(value.substr(0, value.find(' ')));
}

std::string zeros(int count) { return std::string(static_cast<std::size_t>(count), '\0'); }

// Table "t": nr C3, csnr N4, amt N6.2, as header and descriptors with the
// record count given.
std::string t_layout(int records) {
  // The header holds version 0x03, three date bytes (zero, as compared after without_date) and a
  // one-byte record count padded with three zero bytes, so fewer than 256 records. Then comes
  // header length 129 = 32 + 3 x 32 + 1, and record length 14 = 1 flag + 3 + 4 + 6, both
  // little-endian. Each field then gets a 32-byte descriptor: name padded to 11 bytes, type, 4
  // zero bytes, width, decimals, 14 zero bytes. A 0x0D ends the descriptors.
  return hex("03 000000") + std::string(1, static_cast<char>(records)) + zeros(3) +
         hex("8100 0E00") + zeros(20) +
         hex("4E52") + zeros(9) + "C" + zeros(4) + hex("03 00") + zeros(14) +
         hex("43534E52") + zeros(7) + "N" + zeros(4) + hex("04 00") + zeros(14) +
         hex("414D54") + zeros(8) + "N" + zeros(4) + hex("06 02") + zeros(14) +
         hex("0D");
}

const std::string kRecord1 = " 7    12  3.14";
const std::string kRecord2 = "*abc   5 -2.50";

void make_t(platform::Runtime& run) {
  // Field names and type letters are taken in either case, as the later calls with "NR" and "CsNr"
  // also show.
  make_table(run, "t", {{"nr", "c", 3, 0}, {"csnr", "n", 4, 0}, {"amt", "N", 6, 2}});
  run.append_blank();
  run.assign_field("nr", "7");
  run.assign_field("csnr", 12);
  run.assign_field("amt", 3.14159);
  run.append_blank();
  run.assign_field("NR", "abcdef");
  run.assign_field("CsNr", 5);
  run.assign_field("amt", -2.5);
  run.mark_deleted();
}

TEST_F(DbfTable, WritesHeaderDescriptorsAndRecordsAndNothingAfter) {
  {
    platform::Runtime run;
    make_t(run);
    EXPECT_EQ(run.record_number(), 2u);  // marking leaves the record current
    EXPECT_TRUE(run.deleted());
  }
  std::string bytes = read_file("t.dbf");
  EXPECT_EQ(without_date(bytes), t_layout(2) + kRecord1 + kRecord2);
  // The date bytes are years since 1900, month and day; the modulo keeps the year within one byte.
  platform::Date today = platform::os_today();
  EXPECT_EQ(bytes.substr(1, 3), std::string({static_cast<char>((today.year - 1900) % 256),
                                             static_cast<char>(today.month),
                                             static_cast<char>(today.day)}));
}

TEST_F(DbfTable, CopyTakesVisibleRecordsAndPackDropsFlaggedOnes) {
  {
    platform::Runtime run;
    make_t(run);
    run.copy_table("all");  // deleted records are visible while not hidden
    run.set_hide_deleted(true);
    run.copy_table("visible");
    EXPECT_EQ(run.record_count(), 2u);  // the source is unchanged
    // Packing rewrites t.dbf without the flagged record and leaves record 1 current; the copies
    // were made before it.
    run.pack_table();
    EXPECT_EQ(run.record_count(), 1u);
    EXPECT_EQ(run.record_number(), 1u);
  }
  EXPECT_EQ(without_date(read_file("all.dbf")), t_layout(2) + kRecord1 + kRecord2);
  EXPECT_EQ(without_date(read_file("visible.dbf")), t_layout(1) + kRecord1);
  EXPECT_EQ(without_date(read_file("t.dbf")), t_layout(1) + kRecord1);
}

TEST_F(DbfTable, CharacterFieldWiderThan255KeepsHighByteInDecimals) {
  std::string long_value(30'000, 'x');
  {
    platform::Runtime run;
    // A width over 255 is built as decimals x 256 + width: 79 x 256 + 480 = 20,704. It is stored
    // as low byte 0xE0 in the width byte and high byte 0x50 in the decimals byte.
    make_table(run, "line", {{"line", "c", 480, 79}});
    append_values(run, "line", {long_value, "abc"});
  }
  std::string bytes = read_file("line.dbf");
  // 65 = 32-byte header + one 32-byte descriptor + terminator; each record is 20,704 bytes plus
  // its flag byte, 20,705.
  ASSERT_EQ(bytes.size(), 65u + 2 * 20'705);
  EXPECT_EQ(without_date(bytes.substr(0, 65)),
            hex("03 000000 02000000 4100 E150") + zeros(20) + "LINE" + zeros(7) + "C" +
                zeros(4) + hex("E0 50") + zeros(14) + hex("0D"));

  platform::Runtime run;
  run.open_table("line");
  ASSERT_EQ(run.fields().size(), 1u);
  EXPECT_EQ(run.fields()[0].width, 20'704);
  // The 30,000-byte value is cut to the field's width; the short one below comes back padded with
  // blanks.
  EXPECT_EQ(run.field("line"), long_value.substr(0, 20'704));
  run.skip_record();
  EXPECT_EQ(run.field("line"), "abc" + std::string(20'701, ' '));
}

TEST_F(DbfTable, StoresFieldValuesAtFullWidth) {
  platform::Runtime run;
  make_t(run);
  struct Case {
    const char* field;
    double number;
    const char* text;  // assigned instead of the number when not null
    const char* stored;
  };
  // Numbers are rounded half away from zero to the field's decimals and right-aligned: 2.5 gives
  // 3, -2.5 gives -3, 0.125 gives 0.13, and -0.4 gives 0 with no sign. Text in a numeric field
  // keeps its leading number ("  42abc" stores 42, empty stores 0). Character fields are cut or
  // padded with blanks.
  const Case cases[] = {
      {"csnr", 12, nullptr, "  12"},     {"csnr", 2.5, nullptr, "   3"},
      {"csnr", -2.5, nullptr, "  -3"},   {"csnr", 9999, nullptr, "9999"},
      {"csnr", -0.4, nullptr, "   0"},   {"amt", 0.125, nullptr, "  0.13"},
      {"amt", 999.994, nullptr, "999.99"}, {"amt", -9.5, nullptr, " -9.50"},
      {"csnr", 0, "  42abc", "  42"},    {"csnr", 0, "", "   0"},
      {"nr", 0, "abcdef", "abc"},        {"nr", 0, "", "   "},
      {"nr", 0, "a", "a  "},
  };
  for (const Case& c : cases) {
    if (c.text != nullptr) {
      run.assign_field(c.field, c.text);
    } else {
      run.assign_field(c.field, c.number);
    }
    EXPECT_EQ(run.field(c.field), c.stored) << c.field << " " << c.number;
  }
  EXPECT_EQ(run.number("amt"), -9.5);

  struct Failure {
    const char* field;
    double number;
    const char* message;
  };
  // 1000 with two decimals needs 7 characters, one more than amt's 6; the message shows the value
  // as it would be written.
  const Failure failures[] = {
      {"csnr", 12345, "cannot write t.dbf: the value 12345 does not fit field CSNR (4 wide)"},
      {"csnr", -1000, "cannot write t.dbf: the value -1000 does not fit field CSNR (4 wide)"},
      {"amt", 1000, "cannot write t.dbf: the value 1000.00 does not fit field AMT (6 wide)"},
      {"nr", 1, "cannot write t.dbf: field NR holds characters, not a number"},
      {"zz", 1, "cannot find field zz: not in t.dbf"},
  };
  for (const Failure& f : failures) {
    try {
      run.assign_field(f.field, f.number);
      ADD_FAILURE() << "no error for " << f.message;
    } catch (const platform::Error& error) {
      EXPECT_STREQ(error.what(), f.message);
    }
  }
  EXPECT_EQ(run.field("csnr"), "   0");  // a failed assignment changes nothing
}

// Past the last record the table is at end. record_number is 0, fields read blank or zero, and
// assignments and delete marks are dropped. A further skip stays at end, and the two records are
// left as they were.
TEST_F(DbfTable, EndOfTableReadsAsBlankRecordAndTakesNoChanges) {
  platform::Runtime run;
  make_t(run);
  run.skip_record();
  ASSERT_TRUE(run.at_end());
  EXPECT_EQ(run.record_number(), 0u);
  EXPECT_EQ(run.field("nr"), "   ");
  EXPECT_EQ(run.number("csnr"), 0);
  run.assign_field("nr", "zzz");
  run.mark_deleted();
  EXPECT_EQ(run.field("nr"), "   ");
  run.skip_record();
  EXPECT_TRUE(run.at_end());
  EXPECT_EQ(walk(run, "nr"), (std::vector<std::string>{"7", "abc"}));
}

TEST_F(DbfTable, RejectsFieldsTheLayoutCannotHold) {
  struct Case {
    testing_util::FieldRow row;
    const char* message;
  };
  // Width and decimals as make_table takes them: decimals 256 with width 0 make 65,536, one past
  // the widest character field; numeric fields stop at 255.
  const Case cases[] = {
      {{"a", "x", 3, 0}, "cannot create bad.dbf: field \"A\" has the unknown type \"X\""},
      {{"a", "c", 0, 0}, "cannot create bad.dbf: field \"A\" has no positive width"},
      {{"a", "c", 0, 256},
       "cannot create bad.dbf: field \"A\" is 65536 wide; a character field is below 65,536"},
      {{"a", "n", 300, 0},
       "cannot create bad.dbf: field \"A\" is 300 wide; a numeric field is at most 255"},
      {{"", "c", 3, 0}, "cannot create bad.dbf: a field has no name"},
  };
  for (const Case& c : cases) {
    platform::Runtime run;
    try {
      make_table(run, "bad", {c.row});
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const platform::Error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // The widest character field there is: its record, with the flag byte,
  // must still fit the header's 16-bit record length.
  platform::Runtime run;
  try {
    make_table(run, "wide", {{"a", "c", 255, 255}});
    ADD_FAILURE() << "no error for a record of 65,536 bytes";
  } catch (const platform::Error& error) {
    EXPECT_STREQ(error.what(),
                 "cannot create wide.dbf: records of 65536 bytes; a table's records "
                 "hold at most 65,535");
  }
  // 254 + 255 x 256 = 65,534, whose record with the flag byte is 65,535, the largest the header
  // holds.
  make_table(run, "wide", {{"a", "c", 254, 255}});
  EXPECT_EQ(run.fields()[0].width, 65'534);
}

TEST_F(DbfTable, RejectsFilesThatAreNoTable) {
  {
    platform::Runtime run;
    make_table(run, "good", {{"a", "c", 2, 0}, {"b", "n", 3, 0}});
    append_values(run, "a", {"x", "y"});
  }
  const std::string good = read_file("good.dbf");  // 97 + 2 x 6 bytes
  auto with = [&](std::size_t at, const std::string& bytes) {
    std::string changed = good;
    changed.replace(at, bytes.size(), bytes);
    return changed;
  };
  struct Case {
    std::string bytes;
    const char* reason;
  };
  // Each broken copy changes one thing at a known offset: 0 version, 8 header length, 10 record
  // length, 4 record count, 96 the terminator, 32 + 11 the first field's type. Five records need
  // 97 + 5 x 6 = 127 bytes, but the file has 109.
  const Case cases[] = {
      {"hello", "too short for a header"},
      {with(0, "0"), "first byte 0x30, expected 0x03"},
      {with(8, hex("8100")), "header length 129, expected 97 for 2 fields"},
      {with(10, hex("0700")), "record length 7, expected 6 from the field widths"},
      {with(4, hex("05")), "109 bytes, too short for 5 records"},
      {with(4, hex("FFFFFFFF")), "4294967295 records, more than a table holds"},
      {good.substr(0, 96), "no end to the field descriptors"},
      {with(96, "X"), "no end to the field descriptors"},
      {with(32 + 11, "D"), "field \"A\" has the unknown type \"D\""},
  };
  for (const Case& c : cases) {
    write_file("bad.dbf", c.bytes);
    platform::Runtime run;
    try {
      run.open_table("bad");
      ADD_FAILURE() << "no error for " << c.reason;
    } catch (const platform::Error& error) {
      EXPECT_EQ(error.what(), "cannot open bad.dbf: not a valid table (" +
                                  std::string(c.reason) + ")");
    }
    // A refused file leaves no table open in the Runtime.
    EXPECT_FALSE(run.table_open());
  }

  std::filesystem::create_directory("dir.dbf");
  const std::pair<const char*, const char*> system_failures[] = {
      {"missing", "cannot open missing.dbf: No such file or directory"},
      {"dir", "cannot open dir.dbf: Is a directory"},
  };
  for (const auto& [name, message] : system_failures) {
    platform::Runtime run;
    try {
      run.open_table(name);
      ADD_FAILURE() << "no error for " << message;
    } catch (const platform::Error& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
}

// A table's header is at most 65,535 bytes long; descriptors beyond are not
// read, whatever the caller hands the decoder, so their widths never add up
// beyond what an int holds.
TEST(DbfFormat, DescriptorsEndWithinTheLongestHeader) {
  std::string bytes = hex("03 000000 00000000 0000 0000") + zeros(20);
  // Width and decimals bytes both 0xFF make each field 65,535 wide; 40,000 of them would sum past
  // an int, and their 1,280,000 bytes far exceed the longest header.
  const std::string widest = "A" + zeros(10) + "C" + zeros(4) + hex("FF FF") + zeros(14);
  for (int i = 0; i < 40'000; ++i) bytes += widest;
  bytes += hex("0D");
  try {
    platform::dbf::decode_layout(bytes, bytes.size(), "big.dbf");
    ADD_FAILURE() << "no error for 40,000 descriptors";
  } catch (const platform::Error& error) {
    EXPECT_STREQ(error.what(),
                 "cannot open big.dbf: not a valid table (no end to the field descriptors)");
  }
}

// Enough records to pass through the record window several times, with
// changes in sequential and in scattered order, flags, and a pack.
TEST_F(DbfTable, ManyRecordsKeepTheirChangesThroughPackAndReopening) {
  constexpr int kRecords = 3000;  // about 900 fit the window
  {
    platform::Runtime run;
    // Records of 1 + 296 + 4 = 301 bytes and a header of 32 + 2 x 32 + 1 = 97, the figures the
    // size check after pack uses.
    make_table(run, "many", {{"text", "c", 296, 0}, {"n", "n", 4, 0}});
    for (int i = 1; i <= kRecords; ++i) {
      run.append_blank();
      run.assign_field("text", "r" + std::to_string(i));
    }
    // Sequential changes: every third record flagged, a count in every one.
    int seen = 0;
    run.for_each_record([&] {
      ++seen;
      run.assign_field("n", seen % 1000);
      if (seen % 3 == 0) run.mark_deleted();
    });
    EXPECT_EQ(seen, kRecords);
    // Scattered changes: an index that jumps through the file, and a change
    // to every seventh record on the way.
    run.create_index("jumps", "", [&] {
      char key[8];
      // (record number x 7919) mod 30011 scatters the keys; the zero-padded five digits (all below
      // 30,011) make the text order the numeric one.
      std::snprintf(key, sizeof key, "%05u", (run.record_number() * 7919u) % 30011u);
      return std::string(key);
    });
    int visited = 0;
    for (; !run.at_end(); run.skip_record(), ++visited)
      if (run.record_number() % 7 == 0)
        run.assign_field("text", "s" + std::to_string(run.record_number()));
    // The index is walked to its end, and every record must be visited once.
    EXPECT_EQ(visited, kRecords);
  }
  auto text_of = [](int i) {
    return (i % 7 == 0 ? "s" : "r") + std::to_string(i);
  };
  {
    platform::Runtime run;
    run.open_table("many");
    ASSERT_EQ(run.record_count(), static_cast<std::uint32_t>(kRecords));
    // Reopened and read in record order: each keeps its text, its count i mod 1000 and its flag.
    for (int i = 1; i <= kRecords; ++i, run.skip_record()) {
      ASSERT_EQ(run.record_number(), static_cast<std::uint32_t>(i));
      ASSERT_EQ(first_word(run, "text"), text_of(i));
      ASSERT_EQ(run.number("n"), i % 1000);
      ASSERT_EQ(run.deleted(), i % 3 == 0);
    }
    run.pack_table();
    // Every third record was flagged, so 3000 - 1000 = 2000 remain.
    EXPECT_EQ(run.record_count(), static_cast<std::uint32_t>(kRecords - kRecords / 3));
  }
  // 97 + 2000 x 301 = 602,097 bytes: nothing is left after the last kept record.
  EXPECT_EQ(std::filesystem::file_size("many.dbf"),
            97u + (kRecords - kRecords / 3) * 301u);
  platform::Runtime run;
  run.open_table("many");
  int kept = 0;
  // The kept records keep their order and are numbered again from 1.
  for (int i = 1; i <= kRecords; ++i) {
    if (i % 3 == 0) continue;
    ++kept;
    ASSERT_EQ(run.record_number(), static_cast<std::uint32_t>(kept));
    ASSERT_EQ(first_word(run, "text"), text_of(i));
    ASSERT_EQ(run.number("n"), i % 1000);
    ASSERT_FALSE(run.deleted());
    run.skip_record();
  }
  EXPECT_TRUE(run.at_end());
}

// Records wait in memory before they reach the file; a write that fails
// then must still be reported, by the close at the latest.
TEST_F(DbfTable, FailedWriteOfBufferedRecordsIsReported) {
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Going past the file-size limit raises SIGXFSZ, which would end the process; with it ignored,
  // the write fails with EFBIG instead.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::string message;
  try {
    platform::Runtime run;
    make_table(run, "t", {{"text", "c", 999, 0}});
    // 100 records of 1 + 999 = 1000 bytes, about 100 KB, pass the 64 KiB limit.
    append_values(run, "text", std::vector<std::string>(100, "x"));
    run.close_all_tables();
  } catch (const platform::Error& error) {
    message = error.what();
  }
  // The old limit and handler are put back before the message is checked.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(message, "cannot write t.dbf: File too large");
}

}  // namespace
