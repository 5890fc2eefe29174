#pragma once
// The terminal's bytes, in and out, on descriptors 0 and 1. Part of the POSIX platform.
#include <signal.h>

#include <mutex>
#include <string>
#include <string_view>

namespace posix {

/// Held by whatever writes to the terminal: a bell from the tone thread never lands inside
/// a sequence of the program's.
std::mutex& OutputMutex();

/// Async-signal-safe; a write error ends the attempt (the next read ends the run).
void WriteAll(std::string_view bytes);

/// The signal paths' write: a terminal that has stopped reading (a frozen window, a stalled
/// connection) gets a short while, then the bytes are given up, so that it cannot keep a
/// program that is told to stop or end alive.
void WriteWithinLimit(std::string_view bytes);

/// The program's own write. It stops early, and returns false, when `cut()` turns true
/// while bytes are left: what follows would land on a changed screen.
bool WriteUnlessCut(std::string_view bytes, bool (*cut)());

/// Rings the bell; false when the terminal is gone: hung up, it takes no bell.
bool RingBell();

enum class Ready {
  kInput,        // bytes are waiting
  kTimeout,      // the time ran out
  kInterrupted,  // a signal arrived
  kClosed,       // end of input or a read error: the keyboard is gone
};

/// One wait for input with the given signals unblocked (milliseconds, negative: no limit).
Ready PollInput(int timeoutMs, const sigset_t* unblocked);

/// The bytes waiting now; never blocks after PollInput said kInput. Empty at end of input.
std::string ReadInput();

/// Throws away the bytes the terminal holds, without waiting for more.
void DiscardInput();

/// True once the terminal has hung up or closed: nobody hears a tone any more.
bool TerminalGone();

}  // namespace posix
