/*
 * Calls the console's event handler directly and watches what it leaves behind: a pending break, a
 * waiting key or a request to end the process. These live in process-wide state, so the fixture
 * clears them before each case and puts a recorder in place of the real end of the process. The
 * remaining tests cover the window size message and the calls made when no console is there.
 */
#include "platform/windows/console_windows.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "codepage/codepage.h"
#include "platform/console_device.h"

namespace {

int endCalls = 0;
// 99 is a status the tests don't expect, so a recorded 0 shows that the handler passed it.
UINT endStatus = 99;

// Unlike a real end of the process this returns, so the test can go on to check the handler's
// result and the count.
void RecordEnd(UINT status) {
  ++endCalls;
  endStatus = status;
}

// The keys waiting, taken without a wait.
std::vector<platform::Key> WaitingKeys() {
  std::vector<platform::Key> keys;
  for (platform::Input input = platform::NextInput(false, false);
       input.event == platform::InputEvent::kKey; input = platform::NextInput(false, false)) {
    keys.push_back(input.key);
  }
  return keys;
}

// The handler as the console calls it, on a process that holds no console (under
// CTest the standard handles are pipes), with the end of the process recorded.
struct ConsoleEvents : ::testing::Test {
  // The recorder goes in first, so nothing after it can end the test program. A break or Ctrl-C
  // left by an earlier case is then taken away before the counters start again.
  void SetUp() override {
    windows::SetEndProcess(RecordEnd);
    platform::TakeBreak();
    platform::DiscardInput();
    endCalls = 0;
    endStatus = 99;
  }
};

TEST_F(ConsoleEvents, CtrlBreakOnlySetsTheBreak) {
  EXPECT_TRUE(windows::OnConsoleEvent(CTRL_BREAK_EVENT));
  EXPECT_TRUE(platform::BreakPending());
  EXPECT_TRUE(platform::BreakPending()) << "reading the flag leaves it set";
  EXPECT_TRUE(WaitingKeys().empty()) << "the break key never enters the keys";
  EXPECT_EQ(endCalls, 0);
  EXPECT_TRUE(platform::TakeBreak());
  EXPECT_FALSE(platform::BreakPending());
  EXPECT_FALSE(platform::TakeBreak());
}

// Two events must give two keys: a mere flag would merge them into one. Each is character 3 with
// scan code 46, the same pair a Ctrl-C key press gives.
TEST_F(ConsoleEvents, ACtrlCThatComesAsAnEventIsTheCtrlCKey) {
  EXPECT_TRUE(windows::OnConsoleEvent(CTRL_C_EVENT));
  EXPECT_TRUE(windows::OnConsoleEvent(CTRL_C_EVENT));
  EXPECT_EQ(WaitingKeys(), (std::vector<platform::Key>{{3, 46}, {3, 46}}));
  EXPECT_FALSE(platform::BreakPending());
  EXPECT_EQ(endCalls, 0);
}

// A Ctrl-C that came as an event never passed through the console's own input, so discarding has
// to reach the handler's record of it too.
TEST_F(ConsoleEvents, DiscardedInputForgetsAnEventsCtrlC) {
  windows::OnConsoleEvent(CTRL_C_EVENT);
  platform::DiscardInput();
  EXPECT_TRUE(WaitingKeys().empty());
}

TEST_F(ConsoleEvents, CloseLogoffAndShutdownEndTheProgramAtOnce) {
  for (const DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    SCOPED_TRACE(event);
    // The recorder returns, so the count would otherwise add up over the three events.
    endCalls = 0;
    EXPECT_TRUE(windows::OnConsoleEvent(event));
    EXPECT_EQ(endCalls, 1);
    EXPECT_EQ(endStatus, 0u);
    EXPECT_FALSE(platform::BreakPending());
  }
}

TEST_F(ConsoleEvents, OtherEventsGoToTheNextHandler) {
  // 3 and 4 lie between the close event (2) and the logoff event (5) and have no meaning of their
  // own. FALSE lets the system ask the next handler.
  EXPECT_FALSE(windows::OnConsoleEvent(3));
  EXPECT_FALSE(windows::OnConsoleEvent(4));
  EXPECT_EQ(endCalls, 0);
  EXPECT_FALSE(platform::BreakPending());
}

TEST(WindowSize, TheScreenNeedsEightyColumnsAndTwentyFiveLines) {
  struct Case {
    int columns, lines;
    std::string problem;
  };
  // Either side too small is refused, and the limits themselves pass: 80x25 gives no message while
  // 79x25 and 80x24 do.
  const Case cases[] = {
      {80, 25, ""},
      {120, 30, ""},
      {79, 25, "the console window is 79x25; it must be at least 80x25"},
      {80, 24, "the console window is 80x24; it must be at least 80x25"},
      {40, 10, "the console window is 40x10; it must be at least 80x25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.lines));
    EXPECT_EQ(windows::SizeProblem(c.columns, c.lines), c.problem);
  }
}

// After the refused start, Draw and Restore are still called. Nothing is compared afterwards; the
// test holds if both return without a console to write to.
TEST(ConsoleWindows, WithoutAConsoleStartRefusesAndDrawsNothing) {
  EXPECT_EQ(platform::Start(CodePageFor(437)), "standard input and output must be a console");
  platform::Rows rows;
  std::array<platform::Span, platform::kLines> everyColumn;
  everyColumn.fill(platform::Span{1, platform::kColumns});
  platform::ScreenUpdate update;  // a clear: every line changed
  update.rows = &rows;
  // Line n has bit n - 1, so subtracting 1 from the next higher power of two marks every line.
  // Each marked line needs its span, which is why everyColumn has one entry per line.
  update.changedLines = (1u << platform::kLines) - 1;
  update.changedSpans = everyColumn.data();
  platform::Draw(update);
  platform::Restore(1, 1);
}

}  // namespace
