#include "convert/line_loading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/phases.h"
#include "platform/error.h"
#include "platform/runtime.h"
#include "tests/test_util.h"

namespace {

using convert::Affiliation;
using testing_util::CsRecord;
using testing_util::cs_dbf;
using testing_util::hex;
using testing_util::line_dbf;
using testing_util::padded;
using testing_util::with_count;
using testing_util::read_file;
using testing_util::without_date;
using testing_util::write_file;

TEST(SplitLine, Affiliations) {
  const std::string a300(300, 'a');
  const std::string b100(100, 'b');
  struct Case {
    const char* what;
    std::string line;
    std::vector<Affiliation> affiliations;
  } cases[] = {
      {"empty", "", {}},
      {"blanks", "      ", {}},
      {"tab first, no comma", "\tTab led", {}},
      {"control byte first", "\x1Fx", {}},
      {"8-bit byte first is no control byte",
       "\xC3\x85rhus Denmark",
       {{"\x85rhus Denmark", "\x85rhus Denmark"}}},
      {"blanks, then text", "  Univ A", {{"Univ A", "Univ A"}}},
      {"no comma", "XUniv A Oslo", {{"Univ A Oslo", "Univ A Oslo"}}},
      {"only a comma", ",", {{"", ""}}},
      {"worked example",
       ",\"Dept A, Univ B, Oslo, Norway; Lab C, Rome, Italy\",2019",
       {{"Dept A, Univ B, Oslo, Norway", "Norway"},
        {"Lab C, Rome, Italy ,2019", "2019"}}},
      {"no quotes: one affiliation, semicolons and all",
       ",Dept A, Oslo, Norway; Lab C, Rome, Italy",
       {{"Dept A, Oslo, Norway; Lab C, Rome, Italy", "Italy"}}},
      {"quote but no semicolon",
       ",\"Univ A, Oslo, Norway\"",
       {{"Univ A, Oslo, Norway ", "Norway "}}},
      {"empty affiliations between semicolons",
       ",\"A, X;; ;B, Y\"",
       {{"A, X", "X"}, {"", ""}, {"", ""}, {"B, Y ", "Y "}}},
      {"ends with ; and the quote", ",\"A, X;\"", {{"A, X", "X"}, {"", ""}}},
      {"ends with the quote and ;", ",\"A, X\";", {{"A, X", "X"}, {"", ""}}},
      {"a semicolon after the closing quote still splits",
       ",\"A, X; B, Y\";2020;Z",
       {{"A, X", "X"}, {"B, Y", "Y"}, {"2020;Z", "2020;Z"}}},
      {"doubled quotes",
       ",\"A \"\"x\"\", X; B \"\"y\"\", Y\"",
       {{"A x, X", "X"}, {"B   y  , Y ", "Y "}}},
      {"blanks before the first affiliation",
       ",  \"A, X; B, Y\"",
       {{"A, X", "X"}, {"B, Y ", "Y "}}},
      {"affiliation ending in a comma", ",\"A, X,; B\"", {{"A, X,", ""}, {"B ", "B "}}},
      {"blanks count against the widths",
       ",   " + a300 + ",  " + b100,
       {{std::string(251, 'a'), std::string(78, 'b')}}},
      {"a country beyond the 254 characters of cs",
       ",\"" + a300 + ", X; B, Y\"",
       {{std::string(254, 'a'), "X"}, {"B, Y ", "Y "}}},
  };
  for (const Case& c : cases) {
    std::vector<Affiliation> affiliations = convert::split_line(c.line);
    ASSERT_EQ(affiliations.size(), c.affiliations.size()) << c.what;
    for (std::size_t i = 0; i < affiliations.size(); ++i) {
      EXPECT_EQ(affiliations[i].cs, c.affiliations[i].cs)
          << c.what << ", affiliation " << i + 1;
      EXPECT_EQ(affiliations[i].country, c.affiliations[i].country)
          << c.what << ", affiliation " << i + 1;
    }
    // Trailing blanks of the stored value change nothing.
    EXPECT_EQ(convert::split_line(c.line + "     "), affiliations) << c.what;
  }
}

TEST(CutAtFirstComma, KeepsTheWidth) {
  struct Case {
    std::string stored, cut;
  } cases[] = {
      {"Smith A,\"Univ, X\"  ", ",\"Univ, X\"         "},
      {"no comma   ", "no comma   "},
      {",first     ", ",first     "},
      {"", ""},
  };
  for (Case c : cases) {
    convert::cut_at_first_comma(c.stored);
    EXPECT_EQ(c.stored, c.cut);
  }
}

TEST(CheckFits, Limits) {
  convert::check_document_number(99'999'999, 3);
  convert::check_affiliation_count(9'999, 3);
  struct Case {
    std::function<void()> check;
    const char* message;
  } cases[] = {
      {[] { convert::check_document_number(100'000'000, 12); },
       "cannot convert scopus.csv: line 12: more than 99,999,999 documents"},
      {[] { convert::check_affiliation_count(10'000, 12); },
       "cannot convert scopus.csv: line 12: more than 9,999 affiliations in one "
       "document"},
  };
  for (const Case& c : cases) {
    try {
      c.check();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const platform::Error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

class LineLoading : public testing_util::InTempDir {
 protected:
  // Loads `txt` as "scopus.txt" into fresh working tables.
  void load(const std::string& txt) {
    write_file("scopus.txt", txt);
    platform::Runtime run;
    convert::working_tables(run);
    convert::line_loading(run);
    EXPECT_EQ(run.current_area(), 2);
    EXPECT_TRUE(run.at_end());
  }
};

TEST_F(LineLoading, OneDocumentPerLineThatIsNotBlank) {
  load(
      "Authors,\"Affiliations\",Year\r\n"
      "\r\n"
      "Smith A,\"Dept A, Univ B, Oslo, Norway; Lab C, Rome, Italy\",2019\r\n"
      "     \r\n"
      "\tTab led\r\n"
      "Ng B, Lee C,\"Inst D, Bergen, Norway\"\r\n"
      ",\r\n"
      "No comma here\x1A\r\n"
      "Kim D,Univ E, Oslo, Norway");
  EXPECT_EQ(without_date(read_file("line.dbf")),
            line_dbf({",\"Affiliations\",Year", "",
                      ",\"Dept A, Univ B, Oslo, Norway; Lab C, Rome, Italy\",2019",
                      "     ", "\tTab led", ", Lee C,\"Inst D, Bergen, Norway\"", ",",
                      "No comma here", ",Univ E, Oslo, Norway"}));
  EXPECT_EQ(without_date(read_file("cs.dbf")),
            cs_dbf({{"1", "   1", "Dept A, Univ B, Oslo, Norway", "Norway"},
                    {"1", "   2", "Lab C, Rome, Italy ,2019", "2019"},
                    {"2", "   1", "Lee C, Inst D, Bergen, Norway ", "Norway "},
                    {"3", "   1", "", ""},
                    {"4", "   1", "o comma here", "o comma here"},
                    {"5", "   1", "Univ E, Oslo, Norway", "Norway"}}));
}

TEST_F(LineLoading, HeaderOnlyOrEmptyGivesNoAffiliation) {
  for (const char* txt : {"", "Authors,\"A, B; C, D\"\r\n"}) {
    load(txt);
    EXPECT_EQ(without_date(read_file("cs.dbf")), cs_dbf({})) << txt;
  }
}

// A line longer than the field is one record: its first 20,704 bytes, cut at
// the first comma among them. The next line is a record of its own.
TEST_F(LineLoading, LongLineIsOneRecord) {
  const std::string head(20'000, 'h');
  const std::string long_line =
      head + ",\"Univ A, Oslo, Norway;" + std::string(5'000, 'x') + ", Far, Away\"";
  const std::string no_comma_in_reach = std::string(20'704, 'n') + ",tail";
  load("Header\r\n" + long_line + "\r\n" + no_comma_in_reach + "\r\n" +
       "Next,\"Lab B, Rome, Italy\"\r\n");
  const std::string stored = long_line.substr(0, convert::kLineWidth);
  EXPECT_EQ(without_date(read_file("line.dbf")),
            line_dbf({"Header", stored.substr(head.size()), std::string(20'704, 'n'),
                      ",\"Lab B, Rome, Italy\""}));
  const std::string cut_tail = stored.substr(head.size() + 23);
  EXPECT_EQ(without_date(read_file("cs.dbf")),
            cs_dbf({{"1", "   1", "Univ A, Oslo, Norway", "Norway"},
                    {"1", "   2", cut_tail.substr(0, 254), cut_tail.substr(0, 80)},
                    {"2", "   1", std::string(254, 'n'), std::string(80, 'n')},
                    {"3", "   1", "Lab B, Rome, Italy ", "Italy "}}));
}

TEST_F(LineLoading, NineThousandNineHundredNinetyNineAffiliationsFit) {
  load("Header\r\nA,\"" + std::string(9'998, ';') + "\"\r\n");
  platform::Runtime run;
  run.open_table("cs");
  EXPECT_EQ(run.record_count(), 9'999u);
  run.move_first();
  for (std::uint32_t i = 1; i < 9'999; ++i) run.skip_record();
  EXPECT_EQ(run.field("csnr"), "9999");
}

TEST_F(LineLoading, TooManyAffiliationsEndTheRun) {
  write_file("scopus.csv", "Authors,Affiliations\n\nA,\"Univ A, Oslo, Norway\"\nB,\"" +
                               std::string(9'999, ';') + "\"\n");
  testing_util::RunResult result = testing_util::run_talvoren(dir_);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors,
            "talvoren: cannot convert scopus.csv: line 4: more than 9,999 "
            "affiliations in one document\n");
}

}  // namespace
