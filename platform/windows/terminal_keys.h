#pragma once
// Key events of a console that reports keys (virtual key, scan code, character and the
// modifiers held) turned into the bytes the keyboard decodes: the reported-key form
// ESC [ = c ; s k for keys with their own scan code, the usual sequences for the
// extended keys (whose codes with Shift, Ctrl and Alt the decoder knows).
#include <cstdint>
#include <string>

namespace keyevents {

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

/// The bytes of one event; nothing for a release, a modifier alone or the break key.
std::string KeyBytes(KeyEventReader& reader, const KeyEvent& event);

}  // namespace keyevents
