// Line input and key polling on the fake console.
#include "console/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/ending.h"
#include "console/keyboard.h"
#include "console/output.h"
#include "console/testing.h"
#include "platform/console_device.h"
#include "tests/console_fixture.h"
#include "tests/fake_console.h"
#include "tests/screen_text.h"

namespace {

using platform::Key;

constexpr Key kLeft{0, platform::kScanLeft};
constexpr Key kUp{0, platform::kScanUp};
// 63 is 0x3f, the second byte of the two-byte text that PollKey is expected to give for this key.
constexpr Key kF5{0, 63};
constexpr Key kEsc{27, 1};
constexpr Key kBackspace{8, 14};

// A key press: a character typed, or a key of its own.
struct Press {
  // When this is empty the press is the key below; otherwise the text is typed and the key is
  // ignored. So {"", kBackspace} is one press and {"123\r"} is four characters.
  std::string typed;
  Key key{};
};

// Queues the whole script before InputLine runs, so a script has to end in "\r". Without it
// InputLine would come to the end of the input and end the program instead of returning a line.
void Script(const std::vector<Press>& presses) {
  for (const Press& press : presses) {
    if (press.typed.empty()) {
      fake::Press(press.key);
    } else {
      fake::Type(press.typed);
    }
  }
}

TEST_F(ConsoleTest, EditingKeysShapeTheLineAndTheScreen) {
  struct Case {
    const char* name;
    std::vector<Press> presses;
    std::string line;
    std::string shown;  // line 1 after the prompt "N=", trailing blanks cut
  };
  // Backspace and the left key both take back the last character: "12", the key, then "3" gives
  // "13". On an empty line they must not eat into the prompt. The strings with a zero byte are
  // built with an explicit length, since a plain literal would stop at that byte.
  const Case cases[] = {
      {"plain", {{"123\r"}}, "123", "N=123"},
      {"backspace", {{"12"}, {"", kBackspace}, {"3\r"}}, "13", "N=13"},
      {"left", {{"12"}, {"", kLeft}, {"3\r"}}, "13", "N=13"},
      {"backspace on empty keeps the prompt", {{"", kBackspace}, {"", kBackspace}, {"5\r"}},
       "5", "N=5"},
      {"esc erases all", {{"123"}, {"", kEsc}, {"\r"}}, "", "N="},
      {"esc, then more", {{"12"}, {"", kEsc}, {"4\r"}}, "4", "N=4"},
      {"up is the character 0", {{"1"}, {"", kUp}, {"2\r"}}, std::string("1\0" "2", 3),
       std::string("N=1\0" "2", 5)},
      {"ctrl-c is ordinary", {{"\x03\r"}}, "\x03", "N=\x03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshRun();
    Script(c.presses);
    InputLine("N=", false, true);
    EXPECT_EQ(CurrentInputLine(), c.line);
    EXPECT_EQ(ScreenLineTrimmed(1), c.shown);
  }
}

// Of the 300 characters typed, 255 are kept and 45 are dropped. The backspace then removes a kept
// one, which leaves 254; if dropped characters were counted, it would still leave 255.
TEST_F(ConsoleTest, TheLineHoldsAtMost255CharactersAndBackspaceStillWorks) {
  fake::Type(std::string(300, '7'));
  fake::Press(kBackspace);
  fake::Type("\r");
  InputLine("", false, false);
  EXPECT_EQ(CurrentInputLine(), std::string(254, '7'));
}

TEST_F(ConsoleTest, QuestionMarkAndStayOnLinePlaceTheCursor) {
  fake::Type("ab\r");
  InputLine("Q", true, true);
  EXPECT_EQ(ScreenLineTrimmed(1), "Q? ab");
  EXPECT_EQ(fake::ShownCursor(), (fake::Cursor{1, 6, false}));
  fake::Type("c\r");
  InputLine("R", false, false);
  EXPECT_EQ(ScreenLineTrimmed(1), "Q? abRc");
  EXPECT_EQ(fake::ShownCursor(), (fake::Cursor{2, 1, false}));
}

TEST_F(ConsoleTest, TheCursorIsShownOnlyWhileTheLineIsTyped) {
  fake::Type("12\r");
  InputLine("P", false, false);
  // At each key the cursor stands shown after what was typed before it.
  const std::vector<fake::Cursor> expected = {{1, 2, true}, {1, 3, true}, {1, 4, true}};
  EXPECT_EQ(fake::CursorsAtKeys(), expected);
  EXPECT_EQ(fake::ShownCursor(), (fake::Cursor{2, 1, false}));
  EXPECT_FALSE(CursorShown());
}

// Each reader takes a new line and only its first item: the 5 of "12,5" is not left over for the
// next call. Text loses its leading blanks but keeps the trailing ones, and an empty line gives 0
// or an empty text.
TEST_F(ConsoleTest, ReadersTakeItemsFromTheLine) {
  fake::Type("12,5\r");
  EXPECT_EQ(InputNumber("", false, false), 12.0L);
  fake::Type("  M  \r");
  EXPECT_EQ(InputText("", false, false), "M  ");
  fake::Type("\r");
  EXPECT_EQ(InputNumber("", false, false), 0.0L);
  fake::Type("\r");
  EXPECT_EQ(InputText("", false, false), "");
}

TEST_F(ConsoleTest, ABreakWhileTheLineIsTypedEndsAtOnceAndLeavesTheAnswerShown) {
  fake::Type("123\r");
  fake::BreakOnKey(2);  // comes with "2": the "2" is taken, the next pass's check ends
  EXPECT_THROW(InputLine("N=", false, false), fake::ProgramEnded);
  EXPECT_EQ(ScreenLineTrimmed(1), "N=12");
  EXPECT_EQ(CheckKeyboard(), KeyboardEvent::kNone);  // the typed-ahead "3" and Enter are discarded
  // Only two keys were ever asked for, so the break ended the input before the "3" was read.
  EXPECT_EQ(fake::CursorsAtKeys().size(), 2u);
}

TEST_F(ConsoleTest, TheEndOfInputEndsTheProgramWithStatusZero) {
  // No Enter follows, so the input runs out while the line is still being typed.
  fake::Type("12");
  try {
    InputLine("N=", false, false);
    FAIL();
  } catch (const fake::ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 0);
  }
  EXPECT_TRUE(fake::Restored());
  EXPECT_EQ(ScreenLineTrimmed(1), "N=12");
}

TEST_F(ConsoleTest, PollKeyGivesOneResultPerKeyPress) {
  fake::Type("12");
  fake::Press(kUp);
  fake::Press(kF5);
  fake::Type("\x03");
  fake::Press(kEsc);
  std::vector<std::string> polls;
  // Six key presses and seven polls: the last poll finds the queue empty and gives an empty text.
  for (int i = 0; i < 7; ++i) polls.push_back(PollKey());
  const std::vector<std::string> expected = {
      "1", "2", std::string("\0\x48", 2), std::string("\0\x3f", 2), "\x03", "\x1b", ""};
  EXPECT_EQ(polls, expected);
  EXPECT_EQ(ScreenLineTrimmed(1), "");  // polls echo nothing
  EXPECT_EQ(fake::Draws(), 1);          // the clear alone
}

TEST_F(ConsoleTest, TheMenusWaitSleepsUntilAKeyAndEndsAtTheEndOfInput) {
  fake::Type("7");
  // Returns because a key is waiting, and leaves that key in the queue for PollKey to take.
  WaitForPoll();
  EXPECT_EQ(PollKey(), "7");
  EXPECT_THROW(WaitForPoll(), fake::ProgramEnded);
  EXPECT_TRUE(fake::Restored());
}

// The break is looked at only when a key is there. The first poll returns an empty text and leaves
// the break pending; the "x" makes the second poll end the program.
TEST_F(ConsoleTest, APollThatFindsNoKeyMakesNoBreakCheck) {
  fake::Break();
  EXPECT_EQ(PollKey(), "");
  EXPECT_TRUE(platform::BreakPending());
  fake::Type("x");
  EXPECT_THROW(PollKey(), fake::ProgramEnded);
}

}  // namespace
