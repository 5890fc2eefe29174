// The tone queue: beeps (a tone queued each) return at once, queued tones all sound, a full
// queue makes beeps wait. The player is the fake console's.
#include "platform/tone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/fake_console.h"

namespace {

// The console's beep is one tone queued.
void Beep() { platform::QueueTone(); }

// A fresh player, the tones of the test before waited out.
void FreshPlayer() {
  platform::WaitForTones();
  fake::Reset();
}

void WaitUntilSounding() {
  while (!fake::ToneSounding()) std::this_thread::yield();
}

// The player sets itself as ended just before its thread returns.
void WaitUntilNoThreadRuns() {
  while (fake::ThreadsRunning() != 0) std::this_thread::yield();
}

TEST(ToneTest, BeepsReturnWhileTheirTonesStillWaitAndAllOfThemSound) {
  FreshPlayer();
  fake::HoldTones(true);
  Beep();
  Beep();
  Beep();  // all three returned although the first tone has not ended
  WaitUntilSounding();
  EXPECT_EQ(fake::TonesPlayed(), 0);
  fake::HoldTones(false);
  platform::WaitForTones();
  EXPECT_EQ(fake::TonesPlayed(), 3);
}

// The device is kept playing while tones wait, and is waited out after the last one,
// before the end of the program may go on.
TEST(ToneTest, QueuedTonesFollowEachOtherAndOnlyTheLastOneIsWaitedOut) {
  FreshPlayer();
  fake::HoldTones(true);
  Beep();
  WaitUntilSounding();
  Beep();
  Beep();
  fake::HoldTones(false);
  platform::WaitForTones();
  EXPECT_EQ(fake::TonesPlayed(), 3);
  EXPECT_EQ(fake::ToneIdles(), 1);
  Beep();
  platform::WaitForTones();
  EXPECT_EQ(fake::TonesPlayed(), 4);
  EXPECT_EQ(fake::ToneIdles(), 2);
}

TEST(ToneTest, ABeepBeyondThirtyTwoWaitingWaitsUntilThePlayerTakesOne) {
  FreshPlayer();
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
  platform::WaitForTones();
  EXPECT_EQ(fake::TonesPlayed(), 1 + 32 + 1);
}

// No thread is left waiting for tones: beside the program's, it would make every write dearer.
TEST(ToneTest, ThePlayerEndsWhenNoToneWaitsAndTheNextBeepStartsAnother) {
  FreshPlayer();
  WaitUntilNoThreadRuns();
  Beep();
  Beep();
  platform::WaitForTones();
  WaitUntilNoThreadRuns();
  EXPECT_EQ(fake::TonesPlayed(), 2);
  fake::HoldTones(true);
  Beep();
  WaitUntilSounding();
  EXPECT_EQ(fake::ThreadsRunning(), 1);
  Beep();  // queued behind the sounding tone: no second player
  EXPECT_EQ(fake::ThreadsRunning(), 1);
  fake::HoldTones(false);
  platform::WaitForTones();
  WaitUntilNoThreadRuns();
  EXPECT_EQ(fake::TonesPlayed(), 4);
}

TEST(ToneTest, SilencingDropsTheWaitingTones) {
  FreshPlayer();
  fake::HoldTones(true);
  Beep();
  WaitUntilSounding();
  Beep();
  Beep();
  platform::SilenceTones();
  fake::HoldTones(false);
  platform::WaitForTones();
  EXPECT_EQ(fake::TonesPlayed(), 1);
}

}  // namespace
