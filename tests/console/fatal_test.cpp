// The fatal report, the break check and the end of the program.
#include "console/ending.h"

#include <gtest/gtest.h>

#include "console/input.h"
#include "console/keyboard.h"
#include "console/output.h"
#include "errors/errors.h"
#include "platform/console_device.h"
#include "tests/console_fixture.h"
#include "tests/fake_console.h"
#include "tests/screen_text.h"

namespace {

using platform::kColumns;

// The dialogue's store sites and the table's read sites, as the report shows them.
constexpr int kAtIndexStore = 210;
constexpr int kAtNumberStore = 220;
constexpr int kAtRecordRead = 120;
constexpr int kAtFirstNibbleRead = 130;

TEST_F(ConsoleTest, TheReportIsOneRowWithTwoBlanksBeforeAt) {
  PrintText("instructions");
  EndLine();
  try {
    FatalError(kErrorBadRecordNumber, kAtRecordRead);
    FAIL() << "FatalError returned";
  } catch (const fake::ProgramEnded& ended) {
    EXPECT_EQ(ended.status, 0);
  }
  EXPECT_EQ(ScreenLineTrimmed(1), "instructions");
  EXPECT_EQ(ScreenLineTrimmed(2), "");  // the position stood at column 1: that row stays empty
  EXPECT_EQ(ScreenLine(3).substr(0, 26), "Error 63  at pgm-ctr: 120 ");
  EXPECT_EQ(ScreenLine(3).substr(26), std::string(kColumns - 26, ' '));
  EXPECT_TRUE(fake::Restored());
  EXPECT_EQ(fake::RestoreLine(), 3);
  EXPECT_EQ(fake::RestoreColumn(), 27);  // no line end follows the report
}

TEST_F(ConsoleTest, AReportAfterHighlightedTextIsInTheNormalColours) {
  SetColours(23, 0);
  PrintText("DEiKTHS");
  EXPECT_THROW(FatalError(kErrorOverflow, kAtIndexStore), fake::ProgramEnded);
  EXPECT_EQ(ScreenLineTrimmed(2), "Error 6  at pgm-ctr: 210");
  EXPECT_EQ(BlinkLine(1).substr(0, 7), "BBBBBBB");
  EXPECT_EQ(BlinkLine(2), std::string(kColumns, '.'));
}

TEST_F(ConsoleTest, TheReportWaitsForTheTones) {
  Beep();
  Beep();
  EXPECT_THROW(FatalError(kErrorIllegalCall, kAtFirstNibbleRead), fake::ProgramEnded);
  EXPECT_EQ(fake::TonesPlayed(), 2);
}

TEST_F(ConsoleTest, CheckBreakEndsQuietlyAndDiscardsTypedAheadKeys) {
  fake::Type("12");
  EXPECT_EQ(PollKey(), "1");  // "2" stays queued
  CheckBreak();              // nothing pending: returns
  fake::Break();
  EXPECT_THROW(CheckBreak(), fake::ProgramEnded);
  EXPECT_FALSE(platform::BreakPending());
  EXPECT_EQ(CheckKeyboard(), KeyboardEvent::kNone);
  EXPECT_EQ(ScreenLineTrimmed(1), "");
}

// The web page's table read that the break key stops fails with kErrorBreak.
TEST_F(ConsoleTest, AReadThatTheBreakEndedEndsQuietlyWithoutAReport) {
  PrintText("instructions");
  fake::Type("1");
  fake::Break();
  EXPECT_THROW(FatalError(kErrorBreak, kAtRecordRead), fake::ProgramEnded);
  EXPECT_FALSE(platform::BreakPending());
  EXPECT_EQ(CheckKeyboard(), KeyboardEvent::kNone);
  EXPECT_EQ(ScreenLineTrimmed(1), "instructions");
  EXPECT_EQ(ScreenLineTrimmed(2), "");
  EXPECT_EQ(fake::RestoreLine(), 1);
}

TEST_F(ConsoleTest, ABreakBeforeTheRunStartsEndsAtBeginRun) {
  FreshConsole();
  fake::Break();
  EXPECT_THROW(BeginRun(), fake::ProgramEnded);
  EXPECT_EQ(fake::RestoreLine(), 0);  // nothing was drawn: the cursor stays where it was
}

}  // namespace
