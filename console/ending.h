#pragma once
// The only ways the program ends. The location is the number of the failing call site,
// chosen by the caller.

/// Prints "Error n at pgm-ctr: l " on a fresh row in the normal colours, then EndProgram.
[[noreturn]] void FatalError(int error, int location);

/// Ends the program quietly when a break is pending; typed-ahead keys are discarded.
void CheckBreak();

/// Waits for the tones, restores the terminal and exits with status 0.
[[noreturn]] void EndProgram();
