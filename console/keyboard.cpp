/*
 * Turns platform reports into keyboard events and holds at most one key between the report and
 * TakeKey. While a key is held or the input is closed, the platform is not asked again.
 */
#include "console/keyboard.h"

#include <optional>

#include "console/display.h"
#include "platform/console_device.h"

namespace {

struct Keyboard {
  std::optional<Key> waiting;  // reported by the platform, not yet taken
  bool closed = false;
};

Keyboard& State() {
  static Keyboard keyboard;
  return keyboard;
}

// A held key is reported before the closed state.
KeyboardEvent Waiting(const Keyboard& keyboard) {
  if (keyboard.waiting) return KeyboardEvent::kKey;
  return keyboard.closed ? KeyboardEvent::kClosed : KeyboardEvent::kNone;
}

// Takes one report of the platform; false for a resize, after which the caller asks again.
bool Take(Keyboard& keyboard, const platform::Input& input) {
  switch (input.event) {
    case platform::InputEvent::kKey:
      keyboard.waiting = input.key;
      break;
    case platform::InputEvent::kClosed:
      keyboard.closed = true;
      break;
    case platform::InputEvent::kResize:
      DisplayRepaint();
      return false;
    case platform::InputEvent::kBreak:
    case platform::InputEvent::kNone:
      break;
  }
  return true;
}

}  // namespace

void ResetKeyboard() { State() = Keyboard{}; }

KeyboardEvent CheckKeyboard() {
  Keyboard& keyboard = State();
  // Only a resize repeats the loop; a break or an empty report ends it and gives kNone.
  while (!keyboard.waiting && !keyboard.closed && !Take(keyboard, platform::NextInput(false, false))) {
  }
  return Waiting(keyboard);
}

KeyboardEvent WaitKeyboard(bool wakeOnBreak) {
  Keyboard& keyboard = State();
  while (!keyboard.waiting && !keyboard.closed) {
    const platform::Input input = platform::NextInput(true, wakeOnBreak);
    if (!Take(keyboard, input)) continue;
    // A break is not stored in the keyboard state, so it must be returned here.
    if (input.event == platform::InputEvent::kBreak) return KeyboardEvent::kBreak;
  }
  return Waiting(keyboard);
}

Key TakeKey() {
  Keyboard& keyboard = State();
  // Reading an empty optional is undefined, hence the need for kKey first.
  const Key key = *keyboard.waiting;
  keyboard.waiting.reset();
  return key;
}

void DiscardKeys() {
  // Both places are emptied; the closed state stays.
  platform::DiscardInput();
  State().waiting.reset();
}
