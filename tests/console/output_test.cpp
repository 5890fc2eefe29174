// The console operations on the fake console: line-fit, break checks, one update each.
#include "console/output.h"

#include <gtest/gtest.h>

#include "console/display.h"
#include "console/ending.h"
#include "errors/errors.h"
#include "platform/console_device.h"
#include "platform/tone.h"
#include "tests/console_fixture.h"
#include "tests/fake_console.h"
#include "tests/screen_text.h"

namespace {

using platform::kColumns;
using platform::kWindowLines;

TEST_F(ConsoleTest, PrintTextMovesATextThatWouldNotFitToTheNextLine) {
  struct Case {
    int startColumn;
    size_t length;
    int expectedLine;
    int expectedStartColumn;
  };
  const Case cases[] = {
      {73, 9, 2, 1},   // 73 + 9 - 1 = 81: moved
      {72, 9, 1, 72},  // ends in column 80: fits
      {1, 80, 1, 1},
      {5, 81, 1, 5},   // longer than a line: written where it stands
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startColumn << "+" << c.length);
    FreshRun();
    // The dots bring the position to the start column. WriteText is used because the line-fit rule
    // under test belongs to PrintText.
    WriteText(std::string(c.startColumn - 1, '.'));
    PrintText(std::string(c.length, 'x'));
    EXPECT_EQ(ShownCell(c.expectedLine, c.expectedStartColumn).ch, 'x');
    // A dot still standing to the left shows that the text began exactly at the expected column.
    // At column 1 there is no cell to the left to look at.
    if (c.expectedStartColumn > 1) {
      EXPECT_EQ(ShownCell(c.expectedLine, c.expectedStartColumn - 1).ch, '.');
    }
  }
}

TEST_F(ConsoleTest, EachOperationIsAtMostOneUpdate) {
  // Setting up the console has drawn already, so only the difference is counted.
  const int before = fake::Draws();
  PrintText("DEiKTHS");
  EndLine();
  SetColours(23, 0);  // changes nothing shown: no update
  PrintText("   12345 ");
  EXPECT_EQ(fake::Draws() - before, 3);
  EXPECT_EQ(ScreenLineTrimmed(1), "DEiKTHS");
  EXPECT_EQ(ScreenLineTrimmed(2), "   12345");
  // All nine characters blink, blanks included, because they were written under the highlight.
  EXPECT_EQ(BlinkLine(2).substr(0, 9), "BBBBBBBBB");
}

// There is nothing to write, but the check must come before any shortcut for an empty text.
TEST_F(ConsoleTest, PrintTextOfAnEmptyTextStillChecksTheBreak) {
  PrintText("abc");
  fake::Break();
  EXPECT_THROW(PrintText(""), fake::ProgramEnded);
  EXPECT_EQ(ScreenLineTrimmed(1), "abc");
  EXPECT_FALSE(platform::BreakPending());
}

TEST_F(ConsoleTest, WriteTextAndEndLineMakeNoBreakCheck) {
  fake::Break();
  // The break stays pending through both calls, and the next PrintText is what ends the program,
  // before its "d" is shown.
  WriteText("abc");
  EndLine();
  EXPECT_TRUE(platform::BreakPending());
  EXPECT_EQ(ScreenLineTrimmed(1), "abc");
  EXPECT_THROW(PrintText("d"), fake::ProgramEnded);
}

TEST_F(ConsoleTest, ColoursOutsideTheRangesAreFatalError5) {
  // Each pair is one step outside a range: foreground 0 to 31, background 0 to 15.
  for (auto [fg, bg] : {std::pair{32, 0}, std::pair{-1, 0}, std::pair{7, 16}, std::pair{7, -1}}) {
    SCOPED_TRACE(testing::Message() << fg << "," << bg);
    FreshRun();
    EXPECT_THROW(SetColours(fg, bg), fake::ProgramEnded);
    EXPECT_EQ(ScreenLineTrimmed(2), "Error 5  at pgm-ctr: 320");
  }
}

TEST_F(ConsoleTest, BeepsAndBellCharactersSoundQueuedTones) {
  Beep();
  Beep();
  WriteText("a\ab");
  // Tones are queued and sound later, so the count is only settled after waiting for them.
  platform::WaitForTones();
  EXPECT_EQ(fake::TonesPlayed(), 3);
  EXPECT_EQ(ScreenLineTrimmed(1), "ab");  // the bell takes no cell
}

TEST_F(ConsoleTest, ShowingTheCursorShowsItAtTheOutputPositionAndHidingItHidesIt) {
  WriteText("abc");
  DisplayShowCursor(true);
  EXPECT_EQ(fake::ShownCursor(), (fake::Cursor{1, 4, true}));
  DisplayShowCursor(false);
  EXPECT_EQ(fake::ShownCursor(), (fake::Cursor{1, 4, false}));
}

TEST_F(ConsoleTest, SettlingAPendingScrollLeavesAFreshLastLine) {
  for (int line = 1; line < kWindowLines; ++line) EndLine();
  WriteText(std::string(kColumns, 'r'));
  ASSERT_TRUE(DisplayedScreen().scrollPending);
  const int before = fake::Draws();
  DisplaySettle();
  EXPECT_FALSE(DisplayedScreen().scrollPending);
  EXPECT_EQ(fake::Draws() - before, 1);
  EXPECT_EQ(fake::ShownCursor(), (fake::Cursor{kWindowLines, 1, false}));
  EXPECT_EQ(ScreenLine(kWindowLines - 1), std::string(kColumns, 'r'));
  EXPECT_EQ(ScreenLineTrimmed(kWindowLines), "");
}

}  // namespace
