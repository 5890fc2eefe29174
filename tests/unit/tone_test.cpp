// The tone queue: beeps return at once, queued tones all sound, a flood is capped.
#include "console/tone.h"

#include <gtest/gtest.h>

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

TEST(ToneTest, AFloodOfBeepsKeepsOneSoundingAndThirtyTwoWaiting) {
  FreshConsole();
  fake::HoldTones(true);
  Beep();
  WaitUntilSounding();
  for (int i = 0; i < 100; ++i) Beep();
  fake::HoldTones(false);
  WaitForTones();
  EXPECT_EQ(fake::TonesPlayed(), 1 + 32);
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
