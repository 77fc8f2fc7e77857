/*
 * Tests convert::tagged_documents by filling the working table with records of nr and cs, leaving
 * the printed file "temp.txt" open as the city lists would, and comparing the "data.txt" it
 * writes. Each run of records with the same nr becomes one block: a blank line, "PT nr", "TI nr",
 * then "C1 " with the first cs, each further cs on a line indented three blanks, and every cs
 * given a full stop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/phases.h"
#include "platform/runtime.h"
#include "tests/test_util.h"

namespace {

using testing_util::read_file;
using testing_util::write_file;

class TaggedDocuments : public testing_util::InTempDir {
 protected:
  struct Record {
    std::string nr, cs;
  };
  // Writes "data.txt" from a "cs" holding these records, with "temp.txt"
  // still open for printed lines as the city lists leave it.
  std::string write_blocks(const std::vector<Record>& records) {
    platform::Runtime run;
    run.set_console_output(false);
    convert::working_tables(run);
    int csnr = 1;
    for (const Record& r : records) {
      run.append_blank();
      run.assign_field("nr", r.nr);
      // csnr counts the records from 1 in the order given.
      run.assign_field("csnr", csnr++);
      run.assign_field("cs", r.cs);
    }
    run.close_all_tables();
    run.open_printed_file("temp.txt");
    run.set_printed_output(true);
    run.print_line("Oslo, Norway");

    convert::tagged_documents(run);
    // The blocks go to "data.txt" only: printed output ends switched off, and "temp.txt" keeps
    // just the line printed before, after the line end that print_line writes first.
    EXPECT_FALSE(run.printed_output());
    EXPECT_EQ(read_file("temp.txt"), "\nOslo, Norway");
    return read_file("data.txt");
  }
};

TEST_F(TaggedDocuments, WorkedExample) {
  const std::string data = write_blocks({{"1", "Univ A, Oslo, Norway"},
                                         {"1", "Lab B, Bergen, Norway"},
                                         {"2", "Inst C, Rome, Italy"}});
  EXPECT_EQ(data,
            "\nPT 1\nTI 1\nC1 Univ A, Oslo, Norway.\n   Lab B, Bergen, Norway.\n"
            "\nPT 2\nTI 2\nC1 Inst C, Rome, Italy.\n");
  // The first block is 62 bytes (1 + 5 + 5 + 25 + 26) and the second is 35.
  EXPECT_EQ(data.size(), 97u);
}

TEST_F(TaggedDocuments, Blocks) {
  const std::string z254(254, 'z');
  struct Case {
    const char* what;
    std::vector<Record> records;
    std::string data;
  } cases[] = {
      {"no records, and an old data.txt truncated", {}, ""},
      {"1 and 10 differ, numbers with gaps, full stops, a full-width cs",
       {{"1", "A, X."}, {"10", "B"}, {"10", "C"}, {"3", z254}},
       "\nPT 1\nTI 1\nC1 A, X..\n"
       "\nPT 10\nTI 10\nC1 B.\n   C.\n"
       "\nPT 3\nTI 3\nC1 " +
           z254 + ".\n"},
      {"the largest number", {{"99999999", "A"}}, "\nPT 99999999\nTI 99999999\nC1 A.\n"},
  };
  for (const Case& c : cases) {
    // Stale contents are written every round, so an expected empty result shows that the file was
    // truncated.
    write_file("data.txt", "old contents");
    EXPECT_EQ(write_blocks(c.records), c.data) << c.what;
  }
}

}  // namespace
