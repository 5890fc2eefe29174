// The highlight on the screen: the highlight colours write light grey blinking on black,
// the normal colours plain light grey again, and a scroll under the highlight brings in
// blinking blanks. How a terminal that shows blinking text steadily sets it apart is the
// renderer's (tests/platform/vt/renderer_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "console/output.h"
#include "tests/console_fixture.h"
#include "tests/screen_text.h"

namespace {

using platform::Cell;
using platform::kColumns;
using platform::kWindowLines;

TEST_F(ConsoleTest, TheHighlightBlinksAndTheNormalColoursDoNot) {
  SetColours(23, 0);
  PrintText("7");
  SetColours(7, 0);
  PrintText("8");
  EXPECT_EQ(ShownCell(1, 1), (Cell{'7', 7, 0, true, false}));
  EXPECT_EQ(ShownCell(1, 2), (Cell{'8', 7, 0, false, false}));
  EXPECT_EQ(ShownCell(1, 3), (Cell{' ', 7, 0, false, true}));  // the clear's blank
}

TEST_F(ConsoleTest, AScrollUnderTheHighlightBringsInBlinkingBlanks) {
  for (int line = 1; line < kWindowLines; ++line) EndLine();
  PrintText("x");
  SetColours(23, 0);
  EndLine();
  EXPECT_EQ(ScreenLineTrimmed(kWindowLines - 1), "x");
  for (int column = 1; column <= kColumns; ++column) {
    EXPECT_EQ(ShownCell(kWindowLines, column), (Cell{' ', 7, 0, true, true})) << column;
  }
  // A blink on a blank shows nothing: the line reads as blank as any.
  EXPECT_EQ(BlinkLine(kWindowLines), std::string(kColumns, '.'));
}

}  // namespace
