#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/test_util.h"
#include "tests/tmux_terminal.h"

namespace {

namespace fs = std::filesystem;
using testing_util::read_file;
using testing_util::run_talvoren;
using testing_util::write_file;
using testing_util::eventually;
using testing_util::have_tmux;

const std::string kMessage = " There is no file scopus.csv";
const std::string kPrompt = " Retry? (Y/N) ";
const std::string kPromptLines = kMessage + "\n" + kPrompt + "\n";
const std::string kExport =
    "Authors,Affiliations\n"
    "Berg A.,\"Dept. of Physics, University of Oslo, Oslo, Norway\"\n";

class InputCheckTest : public testing_util::InTempDir {};

std::vector<std::string> folder_contents(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

// ---- Without a terminal: the prompt on standard error, answers as lines ----

TEST_F(InputCheckTest, AnswerNEndsTheRunWithoutTouchingTheFolder) {
  for (const char* answer : {"n\n", "N\n", "N"}) {
    auto result = run_talvoren(dir_, answer);
    EXPECT_EQ(result.status, 0) << answer;
    EXPECT_EQ(result.output, "") << answer;
    EXPECT_EQ(result.errors, kPromptLines) << answer;
    EXPECT_TRUE(folder_contents(dir_).empty()) << answer;
  }
}

// Every answer but n and N asks again; the end of the input ends the run.
TEST_F(InputCheckTest, OtherAnswersAskAgainUntilTheInputEnds) {
  struct Case { std::string input; int prompts; int status; };
  const Case cases[] = {
      {"", 1, 1},
      {"y\n", 2, 1},
      {"y\n\n\x1B\nq\n1\n \nyes\nno\n", 8, 0},
      {"\x1B\nN\n", 2, 0},
  };
  for (const Case& c : cases) {
    auto result = run_talvoren(dir_, c.input);
    std::string expected;
    for (int i = 0; i < c.prompts; ++i) expected += kPromptLines;
    if (c.status == 1) expected += "talvoren: there is no file scopus.csv\n";
    EXPECT_EQ(result.status, c.status) << c.input;
    EXPECT_EQ(result.output, "") << c.input;
    EXPECT_EQ(result.errors, expected) << c.input;
    EXPECT_TRUE(folder_contents(dir_).empty()) << c.input;
  }
}

TEST_F(InputCheckTest, WithTheExportPresentNothingIsShown) {
  write_file("scopus.csv", kExport);
  auto result = run_talvoren(dir_, "n\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(read_file("scopus.csv"), kExport);
}

// ---- In a real terminal (tmux) ---------------------------------------------

using Terminal = testing_util::TmuxTerminal;
const std::string kTerminalProgram = "TERM=screen '" TALVOREN_EXE "'";

// The whole screen while the prompt waits, the field showing `answer`.
std::vector<std::string> prompt_screen(char answer) {
  std::vector<std::string> rows(24);
  rows[10] = std::string(10, ' ') + kMessage;
  rows[11] = std::string(10, ' ') + kPrompt + ' ' + answer;
  while (rows[11].back() == ' ') rows[11].pop_back();
  return rows;
}

// Whether the prompt waits with the field showing `answer` and the cursor in
// the field. The texts come before the field, so the cursor is in the field
// only once the prompt is complete.
bool waits_with(Terminal& terminal, char answer) {
  return terminal.rows() == prompt_screen(answer) && terminal.cursor() == "11 25";
}

// Sends `key` and waits until the program has taken it: it has read the key
// and sleeps again, waiting for the next. A key that ends the input is taken
// once the prompt has also been drawn again; for a lone Esc that is after the
// program has waited in vain for the rest of a key (Alt with a key arrives as
// Esc and the key). Only then can the next key not be read as part of this one.
testing::AssertionResult take(Terminal& terminal, const std::string& key,
                              bool ends_input) {
  Terminal::Activity before = terminal.activity();
  terminal.send(key);
  Terminal::Activity now;
  bool taken = eventually([&] {
    now = terminal.activity();
    return terminal.status() >= 0 ||
           (now.read > before.read && now.asleep &&
            (!ends_input || now.written > before.written));
  });
  if (terminal.status() >= 0)
    return testing::AssertionFailure() << "the run ended on " << key;
  if (!taken)
    return testing::AssertionFailure()
           << key << " not taken: read " << before.read << " -> " << now.read
           << ", written " << before.written << " -> " << now.written
           << (now.asleep ? ", asleep" : ", awake");
  return testing::AssertionSuccess();
}

// Whether the screen, with all the program has drawn, is the waiting prompt
// showing `answer`.
testing::AssertionResult shows_prompt(Terminal& terminal, char answer) {
  if (!terminal.caught_up())
    return testing::AssertionFailure() << "the terminal did not catch up";
  if (waits_with(terminal, answer)) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "cursor " << terminal.cursor() << ", screen\n"
         << testing::PrintToString(terminal.rows());
}

TEST_F(InputCheckTest, TerminalPromptAtItsPlaceEndsOnN) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  for (const char* answer : {"n", "N"}) {
    Terminal terminal(dir_, kTerminalProgram);
    ASSERT_TRUE(eventually([&] { return waits_with(terminal, ' '); }))
        << answer << ": cursor " << terminal.cursor() << "\n"
        << testing::PrintToString(terminal.rows());
    terminal.send(answer);
    ASSERT_TRUE(eventually([&] { return terminal.status() >= 0; })) << answer;
    EXPECT_EQ(terminal.status(), 0) << answer;
    EXPECT_TRUE(folder_contents(dir_).empty()) << answer;
  }
}

TEST_F(InputCheckTest, TerminalAnswersKeepThePromptUntilTheExportIsThere) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Terminal terminal(dir_, kTerminalProgram);
  ASSERT_TRUE(eventually([&] { return waits_with(terminal, ' '); }));
  if (terminal.activity().read == 0)
    GTEST_SKIP() << "the system does not tell what the program reads";

  // Enter and Esc with nothing typed keep the blank and ask again.
  for (const char* key : {"Enter", "Escape"}) {
    ASSERT_TRUE(take(terminal, key, true));
    EXPECT_TRUE(shows_prompt(terminal, ' ')) << key;
  }

  // A typed character answers without Enter; the next field shows it.
  ASSERT_TRUE(take(terminal, "y", true));
  EXPECT_TRUE(shows_prompt(terminal, 'y'));
  // Keys that type nothing keep the answer; Enter and Esc ask again.
  struct Key { const char* name; bool ends_input; };
  const Key keys[] = {{"Enter", true}, {"Escape", true}, {"Left", false},
                      {"Right", false}, {"Up", false},   {"F1", false},
                      {"Tab", false}};
  for (const Key& key : keys) {
    ASSERT_TRUE(take(terminal, key.name, key.ends_input));
    EXPECT_TRUE(shows_prompt(terminal, 'y')) << key.name;
  }
  // Alt with a key reaches the program as Esc and the key: it types
  // nothing, so Alt+N does not end the run.
  for (const char* key : {"M-n", "M-N"}) {
    ASSERT_TRUE(take(terminal, key, false));
    EXPECT_TRUE(shows_prompt(terminal, 'y')) << key;
  }
  for (char answer : {'q', '1', ' ', 'Y'}) {
    std::string key = answer == ' ' ? std::string("Space") : std::string(1, answer);
    ASSERT_TRUE(take(terminal, key, true));
    EXPECT_TRUE(shows_prompt(terminal, answer)) << answer;
  }
  EXPECT_EQ(terminal.status(), -1);
  EXPECT_TRUE(folder_contents(dir_).empty());

  // With the export in place the run converts, showing nothing more.
  write_file(dir_ / "scopus.csv", kExport);
  terminal.send("y");
  ASSERT_TRUE(eventually([&] { return terminal.status() >= 0; }));
  EXPECT_EQ(terminal.status(), 0);
  ASSERT_TRUE(terminal.caught_up());
  EXPECT_EQ(terminal.rows(), std::vector<std::string>(24));
}

TEST_F(InputCheckTest, TerminalStaysBlankWhenTheExportIsThere) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  write_file("scopus.csv", kExport);
  Terminal terminal(dir_, kTerminalProgram);
  ASSERT_TRUE(eventually([&] { return terminal.status() >= 0; }));
  EXPECT_EQ(terminal.status(), 0);
  ASSERT_TRUE(terminal.caught_up());
  EXPECT_EQ(terminal.rows(), std::vector<std::string>(24));
}

}  // namespace
