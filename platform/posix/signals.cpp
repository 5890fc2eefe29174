#include "platform/posix/signals.h"

#include <pthread.h>  // signals passed on to the program's thread
#include <termios.h>  // TCSANOW
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/posix/hold.h"
#include "platform/posix/terminal_io.h"
#include "platform/posix/terminal_modes.h"
#include "platform/vt/sequences.h"

namespace posix {
namespace {

// Shared with the signal handlers: written before they are installed, or atomic. The
// handlers that change the hold run with every handled signal blocked, and the program's
// thread changes it with the stop and continue blocked: the steps never overlap.
vt::Capabilities terminal;
std::atomic<Hold> hold{Hold::kUntaken};
std::atomic<bool> startPending{false};  // the next write sends the start sequence first
std::atomic<bool> resizePending{false};
std::atomic<bool> breakPending{false};
pthread_t programThread{};  // the thread that took the terminal; its waits expect the signals
std::atomic<int> cursorLine{0};  // 0: leave the cursor where it is
std::atomic<int> cursorColumn{1};

// Clears a flag that a handler sets; a plain load first, since the flag is seldom set
// and every operation asks.
bool TakeFlag(std::atomic<bool>& flag) {
  return flag.load(std::memory_order_relaxed) && flag.exchange(false);
}

sigset_t AllSignals() {
  sigset_t all;
  sigfillset(&all);
  return all;
}

// The cursor at (line, column), or where it is for line 0; a cursor that does not stand
// at column 1 gets a line end, so that the shell starts at column 1. The window message
// leaves the cursor where it stands, at the end of a line begun.
vt::SequenceText EndSequence(int line, int column) {
  const bool message = WindowMessageShown();
  vt::SequenceText text = vt::EndSequence(terminal, message ? 0 : line, column);
  if (message || column > 1) text.Append("\r\n");
  return text;
}

// A terminal that is not the controlling one (tcgetpgrp fails) has no background.
bool Foreground() {
  const pid_t owner = tcgetpgrp(STDIN_FILENO);
  return owner < 0 || owner == getpgrp();
}

// One step of the hold in a signal handler.
void StepFromSignal(HoldEvent event) {
  const HoldStep step = NextHold(hold.load(), event, Foreground());
  if (step.giveBack) {
    WriteWithinLimit(EndSequence(cursorLine.load(), cursorColumn.load()).View());
    SetUserModes();
  }
  if (step.take) {
    // Only the modes here: the start sequence and the repaint go out from the program's
    // thread before its next output, where a terminal that reads nothing blocks no handler.
    SetRawModes(TCSANOW);
    NoteWindowSize();
    startPending = true;
    resizePending = true;
  }
  hold = step.next;
}

// Faults strike the thread that caused them and are handled there; they are never blocked.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

bool IsFault(int signalNumber) {
  for (int fault : kFaultSignals) {
    if (fault == signalNumber) return true;
  }
  return false;
}

// A signal that reaches another thread (the sound device's, which blocks none so that the
// programs its library starts block none) goes on to the program's thread, whose waits
// and hold steps count on getting it there.
bool OnOtherThread() { return pthread_equal(pthread_self(), programThread) == 0; }

bool PassedOn(int signalNumber) {
  if (!OnOtherThread()) return false;
  pthread_kill(programThread, signalNumber);
  return true;
}

void Handle(int signalNumber, void (*handler)(int), int flags, bool blockAll);

void OnBreak(int signalNumber) {
  if (PassedOn(signalNumber)) return;
  breakPending = true;
}

void OnResize(int signalNumber) {
  if (PassedOn(signalNumber)) return;
  const int savedErrno = errno;
  NoteWindowSize();
  resizePending = true;
  errno = savedErrno;
}

// Every signal that would end the program: the handler is reset on entry, so the signal
// raised again takes its default action once the handler returns.
void OnEnd(int signalNumber) {
  if (!IsFault(signalNumber) && OnOtherThread()) {
    // Passed on, the signal finds the handler in place again, not its default action.
    Handle(signalNumber, OnEnd, SA_RESETHAND, true);
    PassedOn(signalNumber);
    return;
  }
  StepFromSignal(HoldEvent::kEnd);
  raise(signalNumber);
}

void OnStop(int signalNumber) {
  if (PassedOn(signalNumber)) return;
  const int savedErrno = errno;
  StepFromSignal(HoldEvent::kStop);
  raise(SIGSTOP);
  errno = savedErrno;
}

void OnContinue(int signalNumber) {
  if (PassedOn(signalNumber)) return;
  const int savedErrno = errno;
  StepFromSignal(HoldEvent::kContinue);
  errno = savedErrno;
}

constexpr int kEndingSignals[] = {
    SIGTERM, SIGHUP,  SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGTRAP, SIGSYS,
    SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,
};

void Handle(int signalNumber, void (*handler)(int), int flags, bool blockAll) {
  struct sigaction action {};
  action.sa_handler = handler;
  if (blockAll) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
  }
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

sigset_t SignalSet(std::initializer_list<int> numbers) {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signalNumber : numbers) sigaddset(&signals, signalNumber);
  return signals;
}

SignalsBlocked::SignalsBlocked(const sigset_t& signals) {
  pthread_sigmask(SIG_BLOCK, &signals, &original);
}

SignalsBlocked::~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &original, nullptr); }

sigset_t WakingSignals() { return SignalSet({SIGINT, SIGQUIT, SIGWINCH, SIGCONT}); }

void BlockAllButFaults(sigset_t& previous) {
  sigset_t all = AllSignals();
  for (int signalNumber : kFaultSignals) sigdelset(&all, signalNumber);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
}

// ppoll is never restarted, so SA_RESTART still wakes the wait while keeping other calls
// free of EINTR. The stop and the continue do interrupt a write, so that the rest of one
// cut short by a retake is dropped rather than sent after the start sequence.
void InstallSignalHandlers(const vt::Capabilities& capabilities) {
  terminal = capabilities;
  programThread = pthread_self();
  for (int signalNumber : {SIGQUIT, SIGINT}) Handle(signalNumber, OnBreak, SA_RESTART, false);
  Handle(SIGWINCH, OnResize, SA_RESTART, false);
  for (int signalNumber : kEndingSignals) {
    // A signal the caller had ignored (nohup) stays ignored.
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    if (current.sa_handler != SIG_IGN) Handle(signalNumber, OnEnd, SA_RESETHAND, true);
  }
  Handle(SIGTSTP, OnStop, 0, true);
  Handle(SIGCONT, OnContinue, 0, true);
  Handle(SIGPIPE, SIG_IGN, 0, false);
}

void TakeHold() { hold = NextHold(hold, HoldEvent::kStart, true).next; }

bool Holding() { return hold == Hold::kTaken; }

bool TakeStartPending() { return TakeFlag(startPending); }

bool ResizePending() { return resizePending; }

bool TakeResize() { return TakeFlag(resizePending); }

bool BreakPending() { return breakPending; }

bool TakeBreak() { return TakeFlag(breakPending); }

void NoteCursor(int line, int column) {
  // Read only at the end and by the signal paths, never to order anything else: every
  // operation notes it, so no fence.
  cursorLine.store(line, std::memory_order_relaxed);
  cursorColumn.store(column, std::memory_order_relaxed);
}

void GiveBackForGood(int line, int column) {
  // A stop and continue held off until the terminal is given back for good: between the
  // end sequence and the modes they would send the start sequence again. The terminal's
  // own stop too: a shell that takes the foreground meanwhile gets the user's modes.
  SignalsBlocked stopsHeld(SignalSet({SIGTSTP, SIGCONT, SIGTTOU}));
  std::lock_guard lock(OutputMutex());
  const HoldStep step = NextHold(hold, HoldEvent::kEnd, Foreground());
  if (step.giveBack) {
    // Written and drained with the ending signals open: on a terminal that reads nothing,
    // one still ends the program (its handler gives the terminal back itself).
    WriteAll(EndSequence(line, column).View());
    tcdrain(STDOUT_FILENO);
  }
  SignalsBlocked allHeld(AllSignals());
  if (step.giveBack) SetUserModes();
  hold = step.next;
}

}  // namespace posix
