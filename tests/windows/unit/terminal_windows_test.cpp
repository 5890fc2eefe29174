/*
 * Feeds console events straight to the handler and checks what each leaves behind: a pending
 * break, key bytes in the input, or a recorded end of the process. That state belongs to the
 * process, not to one test, so the fixture resets it before each of its tests. The last two tests
 * need no fixture: they check the window size message and a start without a console.
 */
#include "platform/windows/console_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codepage/codepage.h"
#include "platform/vt/keys.h"
#include "platform/vt/tty.h"

namespace {

int endCalls = 0;
// 99 is no status that a test expects, so the 0 checked after a close event must come from a call.
UINT endStatus = 99;

void RecordEnd(UINT status) {
  ++endCalls;
  endStatus = status;
}

std::vector<Key> Keys(std::string_view bytes) {
  std::vector<Key> keys;
  size_t used = 0;
  // Each pass cuts off the bytes of one key; the first pass that yields no key ends the loop, and
  // bytes still left are dropped.
  while (const auto key = DecodeKey(bytes, used, CodePageFor(437), true, true)) {
    keys.push_back(*key);
    bytes.remove_prefix(used);
  }
  return keys;
}

// The handler as the console calls it, on a process that holds no console (under
// CTest the standard handles are pipes), with the end of the process recorded.
struct ConsoleEvents : ::testing::Test {
  void SetUp() override {
    term::windows::SetEndProcess(RecordEnd);
    term::TakeBreak();
    term::DiscardInput();
    endCalls = 0;
    endStatus = 99;
  }
};

TEST_F(ConsoleEvents, CtrlBreakOnlySetsTheBreak) {
  EXPECT_TRUE(term::windows::OnConsoleEvent(CTRL_BREAK_EVENT));
  EXPECT_TRUE(term::BreakPending());
  EXPECT_TRUE(term::BreakPending()) << "reading the flag leaves it set";
  EXPECT_EQ(term::ReadInput(), "") << "the break key never enters the keys";
  EXPECT_EQ(endCalls, 0);
  EXPECT_TRUE(term::TakeBreak());
  EXPECT_FALSE(term::BreakPending());
  EXPECT_FALSE(term::TakeBreak());
}

TEST_F(ConsoleEvents, ACtrlCThatComesAsAnEventIsTheCtrlCKey) {
  EXPECT_TRUE(term::windows::OnConsoleEvent(CTRL_C_EVENT));
  EXPECT_TRUE(term::windows::OnConsoleEvent(CTRL_C_EVENT));
  // Two events must leave two keys; they are not merged into one.
  EXPECT_EQ(Keys(term::ReadInput()), (std::vector<Key>{{3, 46}, {3, 46}}));
  EXPECT_FALSE(term::BreakPending());
  EXPECT_EQ(endCalls, 0);
}

TEST_F(ConsoleEvents, DiscardedInputForgetsAnEventsCtrlC) {
  term::windows::OnConsoleEvent(CTRL_C_EVENT);
  term::DiscardInput();
  EXPECT_EQ(term::ReadInput(), "");
}

TEST_F(ConsoleEvents, CloseLogoffAndShutdownEndTheProgramAtOnce) {
  for (const DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    SCOPED_TRACE(event);
    // Reset for each event, or the second would count 2.
    endCalls = 0;
    EXPECT_TRUE(term::windows::OnConsoleEvent(event));
    EXPECT_EQ(endCalls, 1);
    EXPECT_EQ(endStatus, 0u);
    EXPECT_FALSE(term::BreakPending());
  }
}

TEST_F(ConsoleEvents, OtherEventsGoToTheNextHandler) {
  // 3 and 4 are reserved values between CTRL_CLOSE_EVENT (2) and CTRL_LOGOFF_EVENT (5); on FALSE
  // Windows asks the next handler.
  EXPECT_FALSE(term::windows::OnConsoleEvent(3));
  EXPECT_FALSE(term::windows::OnConsoleEvent(4));
  EXPECT_EQ(endCalls, 0);
  EXPECT_FALSE(term::BreakPending());
}

TEST(WindowSize, TheScreenNeedsEightyColumnsAndTwentyFiveLines) {
  struct Case {
    int columns, lines;
    std::string problem;
  };
  // 80x25 itself passes, and 79 and 24 each miss the bound alone, so the two limits are tried
  // apart.
  const Case cases[] = {
      {80, 25, ""},
      {120, 30, ""},
      {79, 25, "the console window is 79x25; it must be at least 80x25"},
      {80, 24, "the console window is 80x24; it must be at least 80x25"},
      {40, 10, "the console window is 40x10; it must be at least 80x25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.lines));
    EXPECT_EQ(term::windows::SizeProblem(c.columns, c.lines), c.problem);
  }
}

TEST(TerminalWindows, WithoutAConsoleStartRefusesAndWritesNothing) {
  EXPECT_EQ(term::Start(), "standard input and output must be a console");
  term::Write("\x1b[2Jignored");
  term::Restore(1, 1);
}

}  // namespace
