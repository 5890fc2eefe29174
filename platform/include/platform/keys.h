#pragma once
// A key press as the console takes it: a character code of the program's code page and
// a PC keyboard scan code, and the scan codes of the PC keys that have no character.
#include <array>
#include <cstdint>

namespace platform {

struct Key {
  uint8_t ch = 0;    // character code; 0 for keys without one
  uint8_t scan = 0;  // PC keyboard scan code
  bool operator==(const Key&) const = default;
};

inline constexpr uint8_t kScanUp = 72, kScanDown = 80, kScanLeft = 75, kScanRight = 77;

/// A key without a character code: its scan code alone and with Shift, Ctrl or Alt, as the
/// PC BIOS reports them (the base code where the BIOS has no code of its own).
struct ExtendedKey {
  uint8_t base, shift, ctrl, alt;
};

inline constexpr ExtendedKey kUp{72, 72, 141, 152}, kDown{80, 80, 145, 160};
inline constexpr ExtendedKey kLeft{75, 75, 115, 155}, kRight{77, 77, 116, 157};
inline constexpr ExtendedKey kHome{71, 71, 119, 151}, kEnd{79, 79, 117, 159};
inline constexpr ExtendedKey kPageUp{73, 73, 132, 153}, kPageDown{81, 81, 118, 161};
inline constexpr ExtendedKey kInsert{82, 82, 146, 162}, kDelete{83, 83, 147, 163};
inline constexpr ExtendedKey kCentre{76, 76, 143, 76}, kBackTab{15, 15, 148, 165};
inline constexpr std::array<ExtendedKey, 12> kFunctionKeys = {{
    {59, 84, 94, 104}, {60, 85, 95, 105}, {61, 86, 96, 106}, {62, 87, 97, 107},
    {63, 88, 98, 108}, {64, 89, 99, 109}, {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
}};

/// The modifiers held with an extended key.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

/// The key as the BIOS reports it with these modifiers: Alt wins over Ctrl, Ctrl over Shift.
constexpr Key WithModifiers(const ExtendedKey& key, Modifiers held) {
  if (held.alt) return {0, key.alt};
  if (held.ctrl) return {0, key.ctrl};
  if (held.shift) return {0, key.shift};
  return {0, key.base};
}

}  // namespace platform
