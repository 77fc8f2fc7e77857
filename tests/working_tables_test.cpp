/*
 * Checks that convert::working_tables replaces stale files with fresh tables. Afterwards area 1
 * holds an empty table whose fifth field is COUNTRY2, matching the last row of temp.dbf, and area
 * 2 is closed. Each file is then compared byte for byte, with its date left out.
 */
#include <gtest/gtest.h>

#include <string>

#include "convert/phases.h"
#include "platform/runtime.h"
#include "tests/test_util.h"

namespace {

using testing_util::hex;
using testing_util::read_file;
using testing_util::without_date;
using testing_util::write_file;

class WorkingTables : public testing_util::InTempDir {};

// Builds one temp.dbf record: a blank deletion flag, the name padded to 10, a 1-character type, a
// 3-character length and 4 blanks for FIELD_DEC. That is 1+10+1+3+4 = 19 bytes, the 0x13 record
// length in the header.
std::string row(std::string name, std::string type, std::string length) {
  name.resize(10, ' ');
  return " " + name + type + length + "    ";
}

TEST_F(WorkingTables, CreatesTempLineAndCsReplacingOldFiles) {
  for (const char* stale : {"temp.dbf", "line.dbf", "cs.dbf"}) {
    // At 30,000 bytes, any stale file that was only partly overwritten keeps trailing bytes and
    // fails the exact comparisons below.
    write_file(stale, std::string(30'000, 'x'));
  }
  {
    // The block ends run's lifetime, so the files are read back only after it is gone.
    platform::Runtime run;
    convert::working_tables(run);
    EXPECT_EQ(run.current_area(), 1);
    EXPECT_TRUE(run.at_end());
    EXPECT_EQ(run.record_count(), 0u);
    ASSERT_EQ(run.fields().size(), 5u);
    EXPECT_EQ(run.fields()[4].name, "COUNTRY2");
    run.select_area(2);
    EXPECT_FALSE(run.table_open());
  }
  // Five rows: the one for "line" was deleted and packed away before them.
  EXPECT_EQ(without_date(read_file("temp.dbf")),
            hex("03 000000 05000000 A100 1300 0000000000000000000000000000000000000000"
                "4649454C445F4E414D4500 43 00000000 0A 00 0000000000000000000000000000"
                "4649454C445F5459504500 43 00000000 01 00 0000000000000000000000000000"
                "4649454C445F4C454E0000 4E 00000000 03 00 0000000000000000000000000000"
                "4649454C445F4445430000 4E 00000000 04 00 0000000000000000000000000000"
                "0D") +
                row("nr", "c", "  8") + row("csnr", "n", "  4") + row("cs", "c", "254") +
                row("country", "c", " 80") + row("country2", "c", " 80"));
  // One field of 20,704 characters: 0xE0 low byte, 0x50 high byte.
  EXPECT_EQ(without_date(read_file("line.dbf")), testing_util::line_dbf({}));
  EXPECT_EQ(without_date(read_file("cs.dbf")), testing_util::cs_dbf({}));
}

}  // namespace
