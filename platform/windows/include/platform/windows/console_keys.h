#pragma once
// The key events of the Windows console (virtual key, scan code, character and the
// modifiers held) as the PC keys the console takes. Pure code, without the Windows API.
#include <cstdint>

#include "codepage/codepage.h"
#include "platform/keys.h"

namespace windows {

/// The console's modifier bits.
inline constexpr uint32_t kRightAlt = 0x1, kLeftAlt = 0x2, kRightCtrl = 0x4, kLeftCtrl = 0x8,
                          kShift = 0x10;

struct KeyEvent {
  bool down = true;
  uint16_t repeat = 1;
  uint16_t virtualKey = 0;
  uint16_t scan = 0;
  char16_t ch = 0;  // a UTF-16 code unit; 0 for none
  uint32_t modifiers = 0;
};

/// Keeps the first half of a character that comes as two events.
struct KeyEventReader {
  char16_t highSurrogate = 0;
};

/// What one event gives: `count` presses of `key`, or the break key.
struct EventKeys {
  platform::Key key;
  int count = 0;
  bool isBreak = false;
};

/// The keys of one event, in the code page; none for a release, a modifier alone or a
/// character that comes in two halves, until its second.
EventKeys KeysOf(KeyEventReader& reader, const KeyEvent& event, const CodePage& page);

}  // namespace windows
