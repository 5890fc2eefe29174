// Line input and key polling on the fake terminal.
#include "console/testing.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "console/input.h"

#include <gtest/gtest.h>

#include "console/ending.h"
#include "errors/errors.h"
#include "console/output.h"
#include "platform/console_device.h"
#include "platform/vt/tty.h"
#include "tests/console_fixture.h"
#include "tests/fake_terminal.h"
#include "tests/screen_text.h"

namespace {

TEST_F(ConsoleTest, EditingKeysShapeTheLineAndTheScreen) {
  struct Case {
    const char* name;
    std::string typed;
    std::string line;
    std::string shown;  // line 1 after the prompt "N=", trailing blanks cut
  };
  const Case cases[] = {
      {"plain", "123\r", "123", "N=123"},
      {"backspace 127", "12\x7f" "3\r", "13", "N=13"},
      {"backspace 8", "12\b3\r", "13", "N=13"},
      {"left", "12\x1b[D3\r", "13", "N=13"},
      {"backspace on empty keeps the prompt", "\x7f\x7f" "5\r", "5", "N=5"},
      {"esc erases all", "123\x1b", "", "N="},
      {"up is the character 0", "1\x1b[A" "2\r", std::string("1\0" "2", 3), std::string("N=1\0" "2", 5)},
      {"ctrl-c is ordinary", "\x03\r", "\x03", "N=\x03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshConsole();
    ClearScreen();
    fake::Feed(c.typed);
    // InputLine returns only on Enter, so without this second chunk the Esc case would run out of
    // input and end the program.
    if (c.typed.back() == '\x1b') fake::Feed("\r");  // a lone Esc, then Enter
    InputLine("N=", false, true);
    EXPECT_EQ(CurrentInputLine(), c.line);
    EXPECT_EQ(ScreenLineTrimmed(1), c.shown);
  }
}

// The first 255 sevens are stored and the other 45 dropped. The backspace still acts on the full
// line and leaves 254; had it been dropped too, 255 would remain.
TEST_F(ConsoleTest, TheLineHoldsAtMost255CharactersAndBackspaceStillWorks) {
  fake::Feed(std::string(300, '7') + "\x7f\r");
  InputLine("", false, false);
  EXPECT_EQ(CurrentInputLine(), std::string(254, '7'));
}

TEST_F(ConsoleTest, QuestionMarkAndStayOnLinePlaceTheCursor) {
  fake::Feed("ab\r");
  InputLine("Q", true, true);
  EXPECT_EQ(ScreenLineTrimmed(1), "Q? ab");
  EXPECT_EQ(DisplayedScreen().line, 1);
  EXPECT_EQ(DisplayedScreen().column, 6);
  fake::Feed("c\r");
  InputLine("R", false, false);
  EXPECT_EQ(ScreenLineTrimmed(1), "Q? abRc");
  EXPECT_EQ(DisplayedScreen().line, 2);
  EXPECT_EQ(DisplayedScreen().column, 1);
}

TEST_F(ConsoleTest, TheCursorIsShownOnlyWhileTheLineIsTyped) {
  // Drops what start-up wrote, so that the searches below see the output of this one InputLine
  // call.
  fake::TakeOutput();
  fake::Feed("1\r");
  InputLine("P", false, false);
  const std::string out = fake::TakeOutput();
  size_t shown = out.find("\x1b[?25h");
  size_t hidden = out.find("\x1b[?25l");
  ASSERT_NE(shown, std::string::npos);
  ASSERT_NE(hidden, std::string::npos);
  EXPECT_LT(shown, out.find('1'));
  EXPECT_GT(hidden, out.find('1'));
  EXPECT_FALSE(CursorShown());
}

// A comma ends a number item, so "12,5" reads as 12. A text item loses its leading blanks but
// keeps the trailing ones. An empty line reads as 0 or as empty text.
TEST_F(ConsoleTest, ReadersTakeItemsFromTheLine) {
  fake::Feed("12,5\r");
  EXPECT_EQ(InputNumber("", false, false), 12.0L);
  fake::Feed("  M  \r");
  EXPECT_EQ(InputText("", false, false), "M  ");
  fake::Feed("\r");
  EXPECT_EQ(InputNumber("", false, false), 0.0L);
  fake::Feed("\r");
  EXPECT_EQ(InputText("", false, false), "");
}

TEST_F(ConsoleTest, ABreakWhileTheLineIsTypedEndsAtOnceAndLeavesTheAnswerShown) {
  fake::Feed("1");
  fake::Feed("23\r");
  fake::BreakOnChunk(2);  // comes with "23": the "2" is taken, the next pass's check ends
  EXPECT_THROW(InputLine("N=", false, false), fake::ProgramEnded);
  EXPECT_EQ(ScreenLineTrimmed(1), "N=12");
  EXPECT_EQ(CheckKeyboard(), KeyboardEvent::kNone);  // the typed-ahead "3" and Enter are discarded
}

TEST_F(ConsoleTest, TheEndOfInputEndsTheProgramWithStatusZero) {
  fake::Feed("12");
  try {
    InputLine("N=", false, false);
    FAIL();
  } catch (const fake::ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 0);
  }
  EXPECT_TRUE(fake::Restored());
}

TEST_F(ConsoleTest, PollKeyGivesOneResultPerKeyPress) {
  // Five keys in one chunk: 1, 2, Up, F5 and Ctrl-C. Keys without a character come back as two
  // characters, 0 and the scan code. The sixth poll meets the lone Esc, which could still begin a
  // sequence, and so returns nothing.
  fake::Feed("12\x1b[A\x1b[15~\x03");
  fake::Feed("\x1b");
  std::vector<std::string> polls;
  for (int i = 0; i < 6; ++i) polls.push_back(PollKey());
  const std::vector<std::string> expected = {
      "1", "2", std::string("\0\x48", 2), std::string("\0\x3f", 2), "\x03", ""};
  EXPECT_EQ(polls, expected);
  // A lone Esc is recognised once its quiet time has passed.
  WaitForPoll();
  EXPECT_EQ(PollKey(), "\x1b");
  EXPECT_EQ(ScreenLineTrimmed(1), "");  // polls echo nothing
}

// The first poll leaves the break pending; the next one finds a key, makes the check and ends the
// program.
TEST_F(ConsoleTest, APollThatFindsNoKeyMakesNoBreakCheck) {
  fake::Break();
  EXPECT_EQ(PollKey(), "");
  EXPECT_TRUE(platform::BreakPending());
  fake::Feed("x");
  EXPECT_THROW(PollKey(), fake::ProgramEnded);
}

}  // namespace
