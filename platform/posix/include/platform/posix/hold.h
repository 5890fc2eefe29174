#pragma once
// Who holds the terminal over a run: taken at the start, given back for a stop from
// outside, taken again on the continue, given back for good at the end. One pure step
// function, so that the program's thread and the signal handlers follow the same rules.

namespace posix {

enum class Hold {
  kUntaken,    // before the start: the user's modes, nothing sent
  kTaken,      // raw mode and the start sequence are in force
  kGivenBack,  // stopped or in the background: the user's modes, the screen left alone
  kFinished,   // given back for good; nothing more is sent
};

enum class HoldEvent {
  kStart,     // the program takes the terminal
  kStop,      // a stop from outside (SIGTSTP)
  kContinue,  // a continue (SIGCONT), after a stop or on its own
  kEnd,       // the program ends, or a signal ends it
};

struct HoldStep {
  Hold next;
  bool giveBack;  // send the end sequence, then restore the user's modes
  bool take;      // set raw mode, send the start sequence, repaint from nothing
};

/// The step from `current` on `event`. `foreground`: the program's process group is the
/// terminal's foreground, so the terminal's modes may be changed.
HoldStep NextHold(Hold current, HoldEvent event, bool foreground);

}  // namespace posix
