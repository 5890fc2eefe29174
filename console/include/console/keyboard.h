#pragma once
// The keyboard: the keys the platform reports, one held for the caller to take. It
// reports what happened and leaves the consequences (ending the program) to its callers.
#include "platform/keys.h"

enum class KeyboardEvent {
  kNone,    // nothing waiting (only without a wait)
  kKey,     // a key is waiting; TakeKey takes it
  kBreak,   // the break key was pressed (only when the wait wakes on it)
  kClosed,  // end of input or a read error: no key will ever come
};

/// Looks without waiting: kKey, kClosed or kNone.
KeyboardEvent CheckKeyboard();
/// Waits until a key waits or the keyboard closes; with wakeOnBreak, also until a break.
KeyboardEvent WaitKeyboard(bool wakeOnBreak);
/// Takes the waiting key; only after kKey.
platform::Key TakeKey();
/// Empties what the keyboard and the platform hold (the break discards typed-ahead keys).
void DiscardKeys();
