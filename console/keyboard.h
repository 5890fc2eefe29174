#pragma once
// The keyboard queue, filled from the terminal.
#include "console/keys.h"

/// True when a complete key is waiting (reads what the terminal has, without waiting).
bool KeyWaiting();
/// Takes the oldest key; only after KeyWaiting said true.
Key TakeKey();
/// Sleeps until a key is waiting (or, with wakeOnBreak, a break is pending).
/// The end of input ends the program.
void WaitForKey(bool wakeOnBreak);
/// Empties the queue and what the terminal holds (the break discards typed-ahead keys).
void DiscardKeys();
