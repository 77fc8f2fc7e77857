/*
 * Tests the phase that copies scopus.csv to scopus.txt in chunks. Every LF becomes CR LF, each CR
 * pair collapses to one CR, five two-byte UTF-8 letters are spelled out in ASCII, and trailing
 * blanks within the last read are dropped. Each case is checked both against the phase and against
 * whole_file_copy, which makes the same replacements on the whole text at once; the random test
 * then uses that reference to show that where the chunk borders fall changes nothing. Other tests
 * feed ExportConverter directly, and check that old outputs are replaced and that failures end in
 * platform::Error or exit status 2.
 */
#include "convert/export_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "convert/phases.h"
#include "platform/error.h"
#include "platform/runtime.h"
#include "tests/test_util.h"

namespace {

using testing_util::read_file;
using testing_util::write_file;

class ExportCopy : public testing_util::InTempDir {
 protected:
  // Runs the phase on `csv` and returns "scopus.txt".
  std::string copy(const std::string& csv) {
    write_file("scopus.csv", csv);
    {
      platform::Runtime run;
      const platform::KeepUnchanged input("scopus.csv");
      convert::export_copy(run, input);
    }
    // The input must remain byte for byte as written.
    EXPECT_EQ(read_file("scopus.csv"), csv) << "the export was changed";
    return read_file("scopus.txt");
  }
};

std::string replace_all(const std::string& text, std::string_view from,
                        std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  // Non-overlapping, left to right, in one pass: replace_all("\r\r\r", "\r\r", "\r") gives "\r\r",
  // since the third CR has no partner left.
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos;
       pos = hit + from.size()) {
    out.append(text, pos, hit - pos).append(to);
  }
  return out.append(text, pos);
}

// The seven replacements made on the whole export at once, then the end
// rule: the trailing blanks that lie within the last read are dropped.
std::string whole_file_copy(const std::string& csv) {
  // LF goes to CR LF before CR pairs collapse, so an existing CR LF becomes CR CR LF and then CR
  // LF again; "a\r\r\nb" becomes "a\r\r\r\nb" and then "a\r\r\nb".
  std::string text = replace_all(csv, "\n", "\r\n");
  text = replace_all(text, "\r\r", "\r");
  // The five pairs share the lead byte 0xC3 but differ in the second, and their replacements are
  // ASCII, so their order does not matter.
  text = replace_all(text, "\xC3\xBC", "ue");
  text = replace_all(text, "\xC3\xB6", "oe");
  text = replace_all(text, "\xC3\xB8", "o");
  text = replace_all(text, "\xC3\xA4", "ae");
  text = replace_all(text, "\xC3\xA5", "a");
  // Blanks are counted on the input; no replacement touches a blank, so the text ends in the same
  // blanks.
  std::size_t last = csv.find_last_not_of(' ');
  std::size_t trailing = csv.size() - (last == std::string::npos ? 0 : last + 1);
  // Bytes of the final, partial read, 0 for a multiple of kChunkSize (95 in the cases), when no
  // blank goes. For 94 'a' and three blanks, 97 % 95 = 2, so two blanks are dropped and one stays.
  std::size_t last_read = csv.size() % convert::kChunkSize;
  text.resize(text.size() - std::min(trailing, last_read));
  return text;
}

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(ExportCopy, Cases) {
  // With chunks of 95, a94 leaves one byte of the first chunk for what follows and a95 fills it,
  // so the cases put a pair across the border or just after it.
  const std::string a94(94, 'a');
  const std::string a95(95, 'a');
  struct Case {
    const char* what;
    std::string csv;
    std::string txt;
  } cases[] = {
      {"empty", "", ""},
      {"LF lines", "h\nd1\nd2\n", "h\r\nd1\r\nd2\r\n"},
      {"CR LF lines", "h\r\nd1\r\n", "h\r\nd1\r\n"},
      {"last line without a break", "h\nd1", "h\r\nd1"},
      {"CR CR LF", "a\r\r\nb", "a\r\r\nb"},
      {"CR alone", "a\rb", "a\rb"},
      {"CR CR alone", "a\r\rb", "a\rb"},
      {"CR CR CR alone", "a\r\r\rb", "a\r\rb"},
      {"CRs at the end", "a\r\r\r", "a\r\r"},
      {"five letters",
       "D\xC3\xBCsseldorf Malm\xC3\xB6 Troms\xC3\xB8 V\xC3\xA4xj\xC3\xB6 \xC3\xA5",
       "Duesseldorf Malmoe Tromso Vaexjoe a"},
      {"capitals and other letters stay",
       "\xC3\x85rhus \xC3\x9C \xC3\x96 \xC3\x98 \xC3\x84 \xC3\xA9 \xC3\xC3\xBC",
       "\xC3\x85rhus \xC3\x9C \xC3\x96 \xC3\x98 \xC3\x84 \xC3\xA9 \xC3ue"},
      {"lead byte at the end", "x\xC3", "x\xC3"},
      {"byte order mark, tab and 0x1A", "\xEF\xBB\xBFh\tx\x1A\n",
       "\xEF\xBB\xBFh\tx\x1A\r\n"},
      {"trailing blanks of a short file", "word   ", "word"},
      {"blanks only", "   ", ""},
      {"trailing blanks before a break stay", "a  \nb", "a  \r\nb"},
      {"trailing blanks in the last read of 95k + 10", a95 + "x\nword   ",
       a95 + "x\r\nword"},
      {"trailing blanks before the last read stay", a94 + "   ", a94 + " "},
      {"multiple of 95 keeps its blanks", std::string(92, 'a') + "   ",
       std::string(92, 'a') + "   "},
      {"190 bytes keep their blanks", a95 + std::string(93, 'a') + "  ",
       a95 + std::string(93, 'a') + "  "},
      {"last read all blanks", a95 + "  ", a95},
      {"CR LF across the border", a94 + "\r\nb", a94 + "\r\nb"},
      {"LF first in the next chunk", a95 + "\nb", a95 + "\r\nb"},
      {"CR CR across the border", a94 + "\r\rb", a94 + "\rb"},
      {"letter across the border", a94 + "\xC3\xBCz", a94 + "uez"},
      {"lead byte ends a full chunk", a94 + "\xC3", a94 + "\xC3"},
      {"95 LFs", std::string(95, '\n'), repeat("\r\n", 95)},
      {"a run of CRs over two chunks", std::string(100, '\r') + "x",
       std::string(50, '\r') + "x"},
      {"a run of CRs over two chunks before LF", std::string(101, '\r') + "\n",
       std::string(51, '\r') + "\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copy(c.csv), c.txt) << c.what;
    // Both the phase and the reference must give the written result, so the reference is held to
    // these cases before the random test relies on it.
    EXPECT_EQ(whole_file_copy(c.csv), c.txt) << c.what << " (reference)";
  }
}

// Chunk borders fall anywhere: generated files of bytes that pair up, at
// sizes around the borders, against the whole-file replacements.
TEST_F(ExportCopy, ChunkBordersChangeNothing) {
  // CR, LF, 0xC3 and the second bytes of the replaced letters make pairs likely, 0xC3 0x85 forms a
  // letter that stays, and a blank and a plain letter fill in.
  const char alphabet[] = {'\r',   '\n',   '\xC3', '\xBC', '\xB6', '\xB8',
                           '\xA4', '\xA5', '\x85', ' ',    'a'};
  // A fixed seed makes every failure repeatable.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> letter(0, sizeof alphabet - 1);
  // Sizes at and around the multiples 95, 190 and 285, with 1 and 300 for short and uneven files.
  const int sizes[] = {1, 94, 95, 96, 189, 190, 191, 285, 300};
  for (int round = 0; round < 40; ++round) {
    for (int size : sizes) {
      std::string csv;
      for (int i = 0; i < size; ++i) csv += alphabet[letter(random)];
      // ASSERT ends the test at the first mismatch and prints the generated input.
      ASSERT_EQ(copy(csv), whole_file_copy(csv)) << testing::PrintToString(csv);
    }
  }
}

// A run of carriage returns longer than a 32-bit count can hold: 2^31 + 1
// of them before a line feed become 2^30 + 1. The pairs come out as they
// complete, so the output is drained chunk by chunk and never held whole.
TEST(ExportConverter, RunOfCarriageReturnsBeyondAnyCount) {
  const std::string carriage_returns(std::size_t{1} << 20, '\r');
  convert::ExportConverter converter;
  std::string out;
  std::uint64_t written = 0;
  // 2048 calls of 2^20 make 2^31 carriage returns, paired into 2^30 as they come; out is cleared
  // after each call, so it never grows beyond one chunk's output.
  for (int chunk = 0; chunk < 2048; ++chunk) {
    converter.convert(carriage_returns, out);
    written += out.size();
    out.clear();
  }
  // After 2^31 paired CRs, the last piece's CR has no partner, so it comes out alone before the
  // LF.
  converter.finish("\r\n", out);
  EXPECT_EQ(written, std::uint64_t{1} << 30);
  EXPECT_EQ(out, "\r\n");
}

TEST_F(ExportCopy, ReplacesOldFiles) {
  write_file("data2.txt", "old");
  // Longer than the new copy, so the equality shows scopus.txt was truncated, not overwritten in
  // place.
  write_file("scopus.txt", std::string(500, 'z'));
  EXPECT_EQ(copy("h\n"), "h\r\n");
  // The phase erases data2.txt.
  EXPECT_FALSE(std::filesystem::exists("data2.txt"));
}

TEST_F(ExportCopy, UnreadableExportOrUnwritableCopyIsAnError) {
  struct Case {
    const char* directory;
    const char* message;
  } cases[] = {
      {"scopus.csv", "cannot open scopus.csv: Is a directory"},
      {"scopus.txt", "cannot create scopus.txt: Is a directory"},
  };
  for (const Case& c : cases) {
    // The cases share one folder, so both names are cleared first.
    std::filesystem::remove_all("scopus.csv");
    std::filesystem::remove_all("scopus.txt");
    // The export exists only when it is not the directory, so the second case fails at creating
    // the copy rather than at opening the input.
    if (std::string(c.directory) != "scopus.csv") write_file("scopus.csv", "h\n");
    std::filesystem::create_directory(c.directory);
    platform::Runtime run;
    try {
      // Constructed inside the try, so an open failure is caught whether the constructor or the
      // phase reports it.
      const platform::KeepUnchanged input("scopus.csv");
      convert::export_copy(run, input);
      ADD_FAILURE() << "no error for " << c.directory;
    } catch (const platform::Error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST_F(ExportCopy, RunEndsWithStatus2WhenTheExportCannotBeRead) {
  std::filesystem::create_directory("scopus.csv");
  // Runs the whole program in the test's folder and gives back its exit status and standard error.
  testing_util::RunResult result = testing_util::run_talvoren(dir_);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors, "talvoren: cannot open scopus.csv: Is a directory\n");
  // No copy is made, so the export is opened before scopus.txt is created.
  EXPECT_FALSE(std::filesystem::exists("scopus.txt"));
}

}  // namespace
