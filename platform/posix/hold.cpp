#include "platform/posix/hold.h"

namespace posix {

namespace {

HoldStep Stay(Hold current) { return {current, false, false}; }

// Only the foreground may change the terminal; the background leaves it to the shell.
HoldStep GiveBack(Hold next, bool foreground) { return {next, foreground, false}; }

HoldStep TakeIfForeground(bool foreground) {
  return foreground ? HoldStep{Hold::kTaken, false, true} : Stay(Hold::kGivenBack);
}

}  // namespace

HoldStep NextHold(Hold current, HoldEvent event, bool foreground) {
  switch (current) {
    case Hold::kUntaken:
      if (event == HoldEvent::kStart) return {Hold::kTaken, false, true};
      if (event == HoldEvent::kEnd) return Stay(Hold::kFinished);
      return Stay(current);
    case Hold::kTaken:
      // A continue without a stop (after SIGSTOP, or sent on its own) takes the terminal
      // again too: the shell may have changed its modes and its screen meanwhile.
      if (event == HoldEvent::kContinue) return TakeIfForeground(foreground);
      if (event == HoldEvent::kStop) return GiveBack(Hold::kGivenBack, foreground);
      if (event == HoldEvent::kEnd) return GiveBack(Hold::kFinished, foreground);
      return Stay(current);
    case Hold::kGivenBack:
      if (event == HoldEvent::kContinue) return TakeIfForeground(foreground);
      if (event == HoldEvent::kEnd) return Stay(Hold::kFinished);
      return Stay(current);
    case Hold::kFinished:
      return Stay(current);
  }
  return Stay(current);
}

}  // namespace posix
