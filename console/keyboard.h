#pragma once
// The keyboard: the queue of keys decoded from the terminal's bytes. It reports what
// happened and leaves the consequences (ending the program) to its callers.
#include "console/charset.h"
#include "console/codepage.h"
#include "console/keys.h"

enum class KeyEvent {
  kNone,    // nothing waiting (only without a wait)
  kKey,     // a key is queued; TakeKey takes it
  kBreak,   // the break key was pressed (only when the wait wakes on it)
  kClosed,  // end of input or a read error: no key will ever come
};

/// Decodes keys in this code page; utf8: the terminal sends UTF-8; otherwise the charset
/// tells which code each typed byte stands for (none: the bytes are the codes).
void StartKeyboard(const CodePage& page, bool utf8, const TerminalCharset* charset = nullptr);
/// An empty keyboard, to be started again (the tests start each case with one).
void ResetKeyboard();

/// Takes what the terminal holds without waiting: kKey, kClosed or kNone.
KeyEvent CheckKeyboard();
/// Waits until a key is queued or the keyboard closes; with wakeOnBreak, also until a break.
/// A resize met on the way repaints the display.
KeyEvent WaitKeyboard(bool wakeOnBreak);
/// Takes the oldest key; only after kKey.
Key TakeKey();
/// The number of keys queued (typed ahead).
size_t KeysQueued();
/// Empties the queue and what the terminal holds (the break discards typed-ahead keys).
void DiscardKeys();
