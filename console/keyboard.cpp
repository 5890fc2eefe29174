/*
 * Holds at most one key between the platform and the callers. CheckKeyboard and WaitKeyboard ask
 * the platform only while no key is held and the input is open, so repeated checks report the same
 * key until TakeKey empties the slot.
 */
#include "console/keyboard.h"

#include <optional>

#include "platform/console_device.h"

namespace {

using platform::Key;

struct Keyboard {
  std::optional<Key> waiting;  // reported by the platform, not yet taken
  bool closed = false;
};

Keyboard& State() {
  static Keyboard keyboard;
  return keyboard;
}

KeyboardEvent Waiting(const Keyboard& keyboard) {
  if (keyboard.waiting) return KeyboardEvent::kKey;
  return keyboard.closed ? KeyboardEvent::kClosed : KeyboardEvent::kNone;
}

// Takes one report of the platform.
void Take(Keyboard& keyboard, const platform::Input& input) {
  if (input.event == platform::InputEvent::kKey) keyboard.waiting = input.key;
  if (input.event == platform::InputEvent::kClosed) keyboard.closed = true;
}

}  // namespace

void ResetKeyboard() { State() = Keyboard{}; }

KeyboardEvent CheckKeyboard() {
  Keyboard& keyboard = State();
  if (!keyboard.waiting && !keyboard.closed) Take(keyboard, platform::NextInput(false, false));
  return Waiting(keyboard);
}

KeyboardEvent WaitKeyboard(bool wakeOnBreak) {
  Keyboard& keyboard = State();
  // A report that is neither a key, a closing nor a break changes nothing, and the wait starts
  // again.
  while (!keyboard.waiting && !keyboard.closed) {
    const platform::Input input = platform::NextInput(true, wakeOnBreak);
    Take(keyboard, input);
    if (input.event == platform::InputEvent::kBreak) return KeyboardEvent::kBreak;
  }
  return Waiting(keyboard);
}

Key TakeKey() {
  Keyboard& keyboard = State();
  // Reading an empty optional is undefined, so a key must be held here.
  const Key key = *keyboard.waiting;
  keyboard.waiting.reset();
  return key;
}

void DiscardKeys() {
  // The closed flag stays as it is: discarding keys does not reopen the input.
  platform::DiscardInput();
  State().waiting.reset();
}
