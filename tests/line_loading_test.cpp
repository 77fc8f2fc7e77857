#include "convert/line_loading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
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
  struct Parts {
    std::string cs, country;
  };
  struct Case {
    const char* what;
    std::string line;
    std::vector<Parts> affiliations;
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
      {"a piece that begins with the last double quote still splits",
       ",A; \"B; C",
       {{"A", "A"}, {"B", "B"}, {"C", "C"}}},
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

// A line read back whole from the file splits as the same line held in
// memory does, whatever its bytes and wherever the read blocks end: lines
// made of the bytes that matter, some long enough to span several blocks.
class WholeLine : public testing_util::InTempDir {};

TEST_F(WholeLine, SplitsAsTheLineInMemory) {
  std::mt19937 random(12);
  const std::string bytes = ",;\" a\t\r\x1A";
  auto random_line = [&](std::size_t length) {
    std::string line;
    for (std::size_t i = 0; i < length; ++i) line += bytes[random() % bytes.size()];
    return line;
  };
  const std::size_t block = 64 * 1024;
  std::vector<std::string> lines = {
      "", ",", "\r\r", "a \r \x1A\r", "\t\"x;y\"", std::string(block - 1, ' ') + "a\r  \r\r",
      std::string(block, 'a') + ",\"b;c\"" + std::string(block, ' ') + "\r",
      "x" + std::string(block - 1, ' ') + "\r" + std::string(block, ' ') + "\x1A",
      std::string(3 * block, ' ')};
  for (int i = 0; i < 300; ++i) lines.push_back(random_line(random() % 64));
  for (int i = 0; i < 20; ++i) lines.push_back(random_line(block - 40 + random() % 80));
  for (int i = 0; i < 4; ++i) lines.push_back(random_line(3 * block + random() % block));

  // One file of all the lines, one after another.
  std::string file = "first line\r\n";
  std::vector<std::uint64_t> offsets;
  for (const std::string& line : lines) {
    offsets.push_back(file.size());
    file += line + "\n";
  }
  write_file("whole.txt", file + "last line");
  platform::OsFile in("whole.txt", platform::OsFile::Mode::kRead);

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // What the field would hold if it were wide enough: the line without
    // its line end, from its first comma on.
    std::string held = line;
    while (!held.empty() && (held.back() == '\r' || held.back() == '\x1A')) held.pop_back();
    if (std::size_t comma = held.find(','); comma != std::string::npos) held.erase(0, comma);
    const std::vector<Affiliation> expected = convert::split_line(held);

    const convert::WholeLine whole = convert::read_whole_line(in, offsets[i]);
    std::vector<Affiliation> got;
    const bool split = convert::split_whole_line(
        in, whole, [&](std::string_view cs, std::string_view country, std::string_view place) {
          got.push_back({std::string(cs), std::string(country), std::string(place)});
        });
    EXPECT_EQ(split, !expected.empty()) << testing::PrintToString(line.substr(0, 80));
    EXPECT_EQ(got, expected) << testing::PrintToString(line.substr(0, 80));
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
            cs_dbf({{"1", "   1", "Dept A, Univ B, Oslo, Norway", "Norway", "Oslo, Norway"},
                    {"1", "   2", "Lab C, Rome, Italy ,2019", "2019", "Italy , 2019"},
                    {"2", "   1", "Lee C, Inst D, Bergen, Norway ", "Norway ",
                     "Bergen, Norway"},
                    {"3", "   1", "", "", ""},
                    {"4", "   1", "o comma here", "o comma here", "o comma here"},
                    {"5", "   1", "Univ E, Oslo, Norway", "Norway", "Oslo, Norway"}}));
}

TEST_F(LineLoading, HeaderOnlyOrEmptyGivesNoAffiliation) {
  for (const char* txt : {"", "Authors,\"A, B; C, D\"\r\n"}) {
    load(txt);
    EXPECT_EQ(without_date(read_file("cs.dbf")), cs_dbf({})) << txt;
  }
}

// Affiliation k of a large collaboration's line, about 60 bytes.
std::string affiliation(int k) {
  return "Department of Physics " + std::to_string(k) + ", University of Place " +
         std::to_string(k) + ", City" + std::to_string(k) + ", Country" +
         std::to_string(k % 7);
}

// Affiliations 1 to `count` in double quotes, separated by "; ".
std::string affiliation_list(int count) {
  std::string list = "\"";
  for (int k = 1; k <= count; ++k) list += (k > 1 ? "; " : "") + affiliation(k);
  return list + "\"";
}

// The "cs" records of document `nr` holding affiliations 1 to `count`, as
// loading leaves them, the last one ending in `last_end` (the closing
// quote's blank and what follows).
std::vector<CsRecord> records_of(const std::string& nr, int count, const std::string& last_end,
                                 const std::string& last_country, const std::string& last_place) {
  std::vector<CsRecord> records;
  for (int k = 1; k <= count; ++k) {
    std::string csnr = std::to_string(k);
    csnr.insert(0, 4 - csnr.size(), ' ');
    const std::string country = "Country" + std::to_string(k % 7);
    records.push_back(
        {nr, csnr, affiliation(k), country, "City" + std::to_string(k) + ", " + country});
  }
  records.back().cs += last_end;
  records.back().country = last_country;
  records.back().country2 = last_place;
  return records;
}

// A line longer than the field keeps its first 20,704 bytes in "line", cut
// at the first comma among them, and gives every affiliation it holds, as if
// the field were wide enough, wherever the width falls.
TEST_F(LineLoading, LongLineGivesEveryAffiliation) {
  const std::string list = affiliation_list(294);  // 20 KB, the last in "Country0"
  const std::size_t quote = list.size() - 1;       // of the closing quote
  const std::size_t semicolon = list.find(';', 10'000);
  struct Case {
    const char* what;
    std::size_t at_width;  // which byte of the list and what follows is the field's last
    std::string after;     // what follows the list
    std::string last_end, last_country, last_place;
  } cases[] = {
      {"inside an affiliation", semicolon - 17, "", " ", "Country0 ", "City294, Country0"},
      {"on a semicolon", semicolon, "", " ", "Country0 ", "City294, Country0"},
      {"one byte before the closing quote", quote - 1, "", " ", "Country0 ",
       "City294, Country0"},
      {"on the closing quote, the line's last byte", quote, "", " ", "Country0 ",
       "City294, Country0"},
      {"on the closing quote, further columns after it", quote, ",2019", " ,2019", "2019",
       "Country0 , 2019"},
      {"one byte past the closing quote", quote + 1, ",2019", " ,2019", "2019",
       "Country0 , 2019"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first column moves the list so that the width falls where asked.
    const std::string first_column = "2-s2.0-" + std::string(convert::kLineWidth - 9 - c.at_width, '8');
    const std::string line = first_column + "," + list + c.after;
    ASSERT_EQ(line[convert::kLineWidth - 1], (list + c.after)[c.at_width]);
    load("EID,Affiliations\r\n" + line + "\r\n");
    std::string stored = line.substr(first_column.size(), convert::kLineWidth - first_column.size());
    EXPECT_EQ(without_date(read_file("line.dbf")), line_dbf({",Affiliations", stored}));
    EXPECT_EQ(without_date(read_file("cs.dbf")),
              cs_dbf(records_of("1", 294, c.last_end, c.last_country, c.last_place)));
  }
}

// Long lines of other shapes: the list split from the whole line, the blank
// test made on the whole line, LF line ends.
TEST_F(LineLoading, LongLinesOfEveryShape) {
  const std::string list = affiliation_list(400);
  const std::string unquoted = list.substr(1, list.size() - 2);
  const std::string blanks(convert::kLineWidth, ' ');
  load(std::string("Header\n") +
       // No double quote: one affiliation, its country beyond the width.
       "A," + unquoted + "\n" +
       // Blank lines take no number, however long.
       "\n" + std::string(30'000, ' ') + "\r\n" +
       // The first comma is past the width.
       std::string(convert::kLineWidth, 'n') + ",tail\n" +
       // Blank in the field, not as a whole.
       blanks + "Univ B, Oslo, Norway\n" + "\t" + blanks + ",\"Univ C, Rome, Italy\"\n" +
       // The last line, without a line end.
       "B," + list);
  EXPECT_EQ(without_date(read_file("line.dbf")),
            line_dbf({"Header", ("," + unquoted).substr(0, convert::kLineWidth - 1), "", "",
                      std::string(convert::kLineWidth, 'n'), "",
                      ("\t" + blanks).substr(0, convert::kLineWidth),
                      ("," + list).substr(0, convert::kLineWidth - 1)}));
  std::vector<CsRecord> expected = {
      // The place of the whole affiliation, far past what "cs" keeps.
      {"1", "   1", unquoted.substr(0, 254), "Country1", "City400, Country1"},
      {"2", "   1", "tail", "tail", "tail"},
      {"3", "   1", "Oslo, Norway", "Norway", "Oslo, Norway"},
      {"4", "   1", "Univ C, Rome, Italy ", "Italy ", "Rome, Italy"},
  };
  for (CsRecord& record : records_of("5", 400, " ", "Country1 ", "City400, Country1"))
    expected.push_back(record);
  EXPECT_EQ(without_date(read_file("cs.dbf")), cs_dbf(expected));
}

// The limit of 9,999 affiliations holds for the whole of a long line.
TEST_F(LineLoading, AffiliationLimitPastTheWidth) {
  load("Header\r\nA," + affiliation_list(9'999) + "\r\n");
  platform::Runtime run;
  run.open_table("cs");
  EXPECT_EQ(run.record_count(), 9'999u);

  write_file("scopus.csv", "Authors,Affiliations\n\nA," + affiliation_list(10'000) + "\n");
  testing_util::RunResult result = testing_util::run_talvoren(dir_);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors,
            "talvoren: cannot convert scopus.csv: line 3: more than 9,999 "
            "affiliations in one document\n");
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
