// The highlight as the terminal can show it: blinking, or a bright background where the
// terminal draws blinking text steadily.
#include <gtest/gtest.h>

#include <string>

#include "console/testing.h"
#include "console/console.h"
#include "console/output.h"
#include "tests/fake_terminal.h"

namespace {

std::string HighlightedDigit(bool blinks) {
  ResetConsole();
  fake::Reset();
  fake::SetBlinks(blinks);
  StartConsole(437);
  BeginRun();
  ClearScreen();
  fake::TakeOutput();
  SetColours(23, 0);
  PrintText("7");
  SetColours(7, 0);
  PrintText("8");
  std::string output = fake::TakeOutput();
  fake::Reset();
  return output;
}

TEST(Highlight, BlinksWhereTheTerminalBlinksAndIsABrightBackgroundElsewhere) {
  EXPECT_EQ(HighlightedDigit(true), "\x1b[5m7\x1b[25m8");
  EXPECT_EQ(HighlightedDigit(false), "\x1b[100m7\x1b[40m8");
}

}  // namespace
