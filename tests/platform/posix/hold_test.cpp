/*
 * Checks posix::NextHold, which takes a hold state, an event and whether the program is in the
 * foreground, and answers with the next state and two flags, giveBack and take. One test asks it
 * for every row of a table, each row on its own. The other two feed it runs of events through
 * HoldRun, which carries the state from step to step and adds up the flags. States are compared by
 * name, so a failure reads in words.
 */
#include "platform/posix/hold.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using posix::Hold;
using posix::HoldEvent;

// Each case returns, so the line after the switch is reached only by a value that is none of the
// four. A new state needs its case here, or failures show it as a question mark.
const char* Name(Hold hold) {
  switch (hold) {
    case Hold::kUntaken: return "untaken";
    case Hold::kTaken: return "taken";
    case Hold::kGivenBack: return "given back";
    case Hold::kFinished: return "finished";
  }
  return "?";
}

const char* Name(HoldEvent event) {
  switch (event) {
    case HoldEvent::kStart: return "start";
    case HoldEvent::kStop: return "stop";
    case HoldEvent::kContinue: return "continue";
    case HoldEvent::kEnd: return "end";
  }
  return "?";
}

// The first three fields go into NextHold, the last three must come out. The table fills them by
// position and three are bool, so values in the wrong order still compile.
struct StepCase {
  Hold from;
  HoldEvent event;
  bool foreground;
  Hold next;
  bool giveBack;
  bool take;
};

constexpr bool kFg = true;
constexpr bool kBg = false;

// Every state, every event, in the foreground and in the background.
constexpr StepCase kSteps[] = {
    {Hold::kUntaken, HoldEvent::kStart, kFg, Hold::kTaken, false, true},
    {Hold::kUntaken, HoldEvent::kStart, kBg, Hold::kTaken, false, true},
    {Hold::kUntaken, HoldEvent::kStop, kFg, Hold::kUntaken, false, false},
    {Hold::kUntaken, HoldEvent::kStop, kBg, Hold::kUntaken, false, false},
    {Hold::kUntaken, HoldEvent::kContinue, kFg, Hold::kUntaken, false, false},
    {Hold::kUntaken, HoldEvent::kContinue, kBg, Hold::kUntaken, false, false},
    {Hold::kUntaken, HoldEvent::kEnd, kFg, Hold::kFinished, false, false},
    {Hold::kUntaken, HoldEvent::kEnd, kBg, Hold::kFinished, false, false},

    {Hold::kTaken, HoldEvent::kStart, kFg, Hold::kTaken, false, false},
    {Hold::kTaken, HoldEvent::kStart, kBg, Hold::kTaken, false, false},
    {Hold::kTaken, HoldEvent::kStop, kFg, Hold::kGivenBack, true, false},
    {Hold::kTaken, HoldEvent::kStop, kBg, Hold::kGivenBack, false, false},
    // A continue without a stop: the shell may have had the terminal meanwhile.
    {Hold::kTaken, HoldEvent::kContinue, kFg, Hold::kTaken, false, true},
    {Hold::kTaken, HoldEvent::kContinue, kBg, Hold::kGivenBack, false, false},
    {Hold::kTaken, HoldEvent::kEnd, kFg, Hold::kFinished, true, false},
    {Hold::kTaken, HoldEvent::kEnd, kBg, Hold::kFinished, false, false},

    {Hold::kGivenBack, HoldEvent::kStart, kFg, Hold::kGivenBack, false, false},
    {Hold::kGivenBack, HoldEvent::kStart, kBg, Hold::kGivenBack, false, false},
    {Hold::kGivenBack, HoldEvent::kStop, kFg, Hold::kGivenBack, false, false},
    {Hold::kGivenBack, HoldEvent::kStop, kBg, Hold::kGivenBack, false, false},
    {Hold::kGivenBack, HoldEvent::kContinue, kFg, Hold::kTaken, false, true},
    {Hold::kGivenBack, HoldEvent::kContinue, kBg, Hold::kGivenBack, false, false},
    {Hold::kGivenBack, HoldEvent::kEnd, kFg, Hold::kFinished, false, false},
    {Hold::kGivenBack, HoldEvent::kEnd, kBg, Hold::kFinished, false, false},

    {Hold::kFinished, HoldEvent::kStart, kFg, Hold::kFinished, false, false},
    {Hold::kFinished, HoldEvent::kStart, kBg, Hold::kFinished, false, false},
    {Hold::kFinished, HoldEvent::kStop, kFg, Hold::kFinished, false, false},
    {Hold::kFinished, HoldEvent::kStop, kBg, Hold::kFinished, false, false},
    {Hold::kFinished, HoldEvent::kContinue, kFg, Hold::kFinished, false, false},
    {Hold::kFinished, HoldEvent::kContinue, kBg, Hold::kFinished, false, false},
    {Hold::kFinished, HoldEvent::kEnd, kFg, Hold::kFinished, false, false},
    {Hold::kFinished, HoldEvent::kEnd, kBg, Hold::kFinished, false, false},
};

// Four states, four events and two grounds make 32 rows. The loop sees only the rows there are, so
// a new state or event needs its own rows in the table.
TEST(TerminalHold, EveryStateAndEventStepsAsDesigned) {
  for (const StepCase& step : kSteps) {
    SCOPED_TRACE(std::string(Name(step.from)) + " on " + Name(step.event) +
                 (step.foreground ? " in the foreground" : " in the background"));
    const posix::HoldStep got = posix::NextHold(step.from, step.event, step.foreground);
    EXPECT_STREQ(Name(got.next), Name(step.next));
    EXPECT_EQ(got.giveBack, step.giveBack);
    EXPECT_EQ(got.take, step.take);
  }
}

// Walks a run of events from the start; counts what the terminal was sent.
struct HoldRun {
  Hold hold = Hold::kUntaken;
  int takes = 0;
  int giveBacks = 0;
  // A flag counts as 0 or 1, so a step that sends nothing leaves both counts alone.
  void Step(HoldEvent event, bool foreground = true) {
    const posix::HoldStep step = posix::NextHold(hold, event, foreground);
    takes += step.take;
    giveBacks += step.giveBack;
    hold = step.next;
  }
};

TEST(TerminalHold, EveryTakeIsGivenBackOnceWhateverTheStopsInBetween) {
  HoldRun run;
  run.Step(HoldEvent::kStart);
  run.Step(HoldEvent::kStop);
  run.Step(HoldEvent::kStop);                  // stopped twice: given back once
  run.Step(HoldEvent::kContinue, false);       // bg: still the shell's
  run.Step(HoldEvent::kContinue);              // fg: taken again
  run.Step(HoldEvent::kContinue);              // a bare continue: taken once more
  run.Step(HoldEvent::kEnd);
  run.Step(HoldEvent::kStop);                  // a stop after the end sends nothing
  run.Step(HoldEvent::kContinue);
  // Takes: the start, the foreground continue and the bare continue. Give-backs: the first stop
  // and the end. The bare continue takes again with no give-back before it, so the counts differ
  // by one.
  EXPECT_EQ(run.takes, 3);
  EXPECT_EQ(run.giveBacks, 2);
  EXPECT_STREQ(Name(run.hold), Name(Hold::kFinished));
}

TEST(TerminalHold, AnEndWhileStoppedSendsNothing) {
  HoldRun run;
  run.Step(HoldEvent::kStart);
  run.Step(HoldEvent::kStop);
  run.Step(HoldEvent::kEnd);
  // The one give-back is the stop's. The end finds the state kGivenBack and must not add a second.
  EXPECT_EQ(run.giveBacks, 1);
  EXPECT_STREQ(Name(run.hold), Name(Hold::kFinished));
}

}  // namespace
