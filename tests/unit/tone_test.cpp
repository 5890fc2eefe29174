// The tone queue: beeps return at once, queued tones all sound, a full queue makes beeps wait.
#include "console/tone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "console/output.h"
#include "tests/console_fixture.h"
#include "tests/fake_terminal.h"

namespace {

void WaitUntilSounding() {
  while (!fake::ToneSounding()) std::this_thread::yield();
}

TEST(ToneTest, BeepsReturnWhileTheirTonesStillWaitAndAllOfThemSound) {
  FreshConsole();
  fake::HoldTones(true);
  Beep();
  Beep();
  Beep();  // all three returned although the first tone has not ended
  WaitUntilSounding();
  EXPECT_EQ(fake::TonesPlayed(), 0);
  fake::HoldTones(false);
  WaitForTones();
  EXPECT_EQ(fake::TonesPlayed(), 3);
}

// The device is kept playing while tones wait, and is waited out after the last one,
// before the end of the program may go on.
TEST(ToneTest, QueuedTonesFollowEachOtherAndOnlyTheLastOneIsWaitedOut) {
  FreshConsole();
  fake::HoldTones(true);
  Beep();
  WaitUntilSounding();
  Beep();
  Beep();
  fake::HoldTones(false);
  WaitForTones();
  EXPECT_EQ(fake::TonesPlayed(), 3);
  EXPECT_EQ(fake::ToneIdles(), 1);
  Beep();
  WaitForTones();
  EXPECT_EQ(fake::TonesPlayed(), 4);
  EXPECT_EQ(fake::ToneIdles(), 2);
}

TEST(ToneTest, ABeepBeyondThirtyTwoWaitingWaitsUntilThePlayerTakesOne) {
  FreshConsole();
  fake::HoldTones(true);
  Beep();
  WaitUntilSounding();
  for (int i = 0; i < 32; ++i) Beep();  // the queue is full, and every one returned
  std::atomic<bool> returned{false};
  std::thread beeper([&] {
    Beep();
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(returned) << "the 34th beep returned while 32 tones waited";
  fake::HoldTones(false);  // the player takes the next tone, and the beep gets its place
  beeper.join();
  EXPECT_TRUE(returned);
  WaitForTones();
  EXPECT_EQ(fake::TonesPlayed(), 1 + 32 + 1);
}

TEST(ToneTest, SilencingDropsTheWaitingTones) {
  FreshConsole();
  fake::HoldTones(true);
  Beep();
  WaitUntilSounding();
  Beep();
  Beep();
  SilenceTones();
  fake::HoldTones(false);
  WaitForTones();
  EXPECT_EQ(fake::TonesPlayed(), 1);
}

}  // namespace
