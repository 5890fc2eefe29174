#pragma once
// The signals and job control: the break key and the resize set flags; a stop from outside
// gives the terminal back until the continue takes it again; an ending signal gives it
// back and ends the program. The hold's steps follow hold.h. Part of the POSIX platform.
#include <signal.h>

#include <initializer_list>

#include "platform/vt/capabilities.h"

namespace posix {

sigset_t SignalSet(std::initializer_list<int> numbers);

/// Blocks the given signals in this thread for the life of the guard.
struct SignalsBlocked {
  explicit SignalsBlocked(const sigset_t& signals);
  ~SignalsBlocked();
  sigset_t original;
};

/// The signals that the key wait wakes on: the break key, the resize and the continue.
sigset_t WakingSignals();

/// Blocks every signal but the faults in this thread (for a thread that runs no handler
/// but for a fault of its own); `previous` gets the mask as it was.
void BlockAllButFaults(sigset_t& previous);

/// Installs the handlers; the calling thread is the program's, which the handlers on
/// other threads pass their signals on to. `terminal` makes the end sequence they send.
void InstallSignalHandlers(const vt::Capabilities& terminal);

/// The start's step of the hold, with the terminal in raw mode: the program holds it.
void TakeHold();
/// The program holds the terminal: the start sequence is in force.
bool Holding();
/// True once after each retake: the start sequence goes out before the next output.
bool TakeStartPending();

bool ResizePending();
/// True once after each resize or retake; the console then repaints.
bool TakeResize();

/// The break key was pressed and the break not yet taken. Set asynchronously.
bool BreakPending();
/// Tests and clears the break in one step.
bool TakeBreak();

/// Where the end sequence puts the cursor if the program is ended from outside.
void NoteCursor(int line, int column);

/// Gives the terminal back for good, the cursor at (line, column) (line 0: where it is),
/// the user's modes restored. Safe to call more than once.
void GiveBackForGood(int line, int column);

}  // namespace posix
