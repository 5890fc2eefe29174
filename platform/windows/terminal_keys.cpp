#include "platform/windows/terminal_keys.h"

#include <algorithm>
#include <array>

namespace keyevents {
namespace {

// The virtual keys named here, as the console numbers them.
constexpr uint16_t kVkCancel = 0x03, kVkTab = 0x09, kVkClear = 0x0C, kVkEscape = 0x1B, kVkShift = 0x10,
                   kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13, kVkCapital = 0x14,
                   kVkLeftWindows = 0x5B, kVkRightWindows = 0x5C, kVkNumLock = 0x90,
                   kVkScroll = 0x91, kVkLeftShift = 0xA0, kVkRightMenu = 0xA5;
constexpr int kLongestRepeat = 32;

// An extended key: the final letter of its sequence, or its number before '~'.
struct Extended {
  uint16_t virtualKey;
  char letter;
  int number;
};

constexpr std::array<Extended, 22> kExtendedKeys = {{
    {0x26, 'A', 0}, {0x28, 'B', 0}, {0x27, 'C', 0}, {0x25, 'D', 0}, {kVkClear, 'E', 0},
    {0x23, 'F', 0}, {0x24, 'H', 0}, {0x70, 'P', 0}, {0x71, 'Q', 0}, {0x72, 'R', 0},
    {0x73, 'S', 0}, {0x2D, 0, 2},   {0x2E, 0, 3},   {0x21, 0, 5},   {0x22, 0, 6},
    {0x74, 0, 15},  {0x75, 0, 17},  {0x76, 0, 18},  {0x77, 0, 19},  {0x78, 0, 20},
    {0x79, 0, 21},  {0x7A, 0, 23},
}};
constexpr Extended kF12{0x7B, 0, 24};

bool OnlyAModifier(uint16_t virtualKey) {
  return virtualKey == kVkShift || virtualKey == kVkControl || virtualKey == kVkMenu ||
         virtualKey == kVkCapital || virtualKey == kVkNumLock || virtualKey == kVkScroll ||
         virtualKey == kVkLeftWindows || virtualKey == kVkRightWindows ||
         (virtualKey >= kVkLeftShift && virtualKey <= kVkRightMenu);
}

// The modifier parameter of a sequence: 1 + Shift 1 + Alt 2 + Ctrl 4.
int ModifierParameter(uint32_t modifiers) {
  return 1 + ((modifiers & kShift) != 0 ? 1 : 0) +
         ((modifiers & (kLeftAlt | kRightAlt)) != 0 ? 2 : 0) +
         ((modifiers & (kLeftCtrl | kRightCtrl)) != 0 ? 4 : 0);
}

std::string ExtendedBytes(const Extended& key, int modifier) {
  const std::string withModifier = modifier > 1 ? ";" + std::to_string(modifier) : "";
  if (key.letter == 0) return "\x1b[" + std::to_string(key.number) + withModifier + "~";
  return std::string("\x1b[") + (modifier > 1 ? "1" + withModifier : "") + key.letter;
}

const Extended* FindExtended(uint16_t virtualKey) {
  if (virtualKey == kF12.virtualKey) return &kF12;
  for (const Extended& key : kExtendedKeys) {
    if (key.virtualKey == virtualKey) return &key;
  }
  return nullptr;
}

std::string Reported(char32_t codePoint, uint16_t scan) {
  return "\x1b[=" + std::to_string(codePoint) + ";" + std::to_string(scan) + "k";
}

// Alt with a key of the main block: no character; the digit row has codes of its own.
uint16_t AltScan(uint16_t scan) { return scan >= 2 && scan <= 13 ? scan + 118 : scan; }

bool AltAlone(uint32_t modifiers) {
  return (modifiers & (kLeftAlt | kRightAlt)) != 0 &&
         (modifiers & (kLeftCtrl | kRightCtrl)) == 0;  // Ctrl with Alt is AltGr's character
}

std::string OneKey(KeyEventReader& reader, const KeyEvent& event) {
  const int modifier = ModifierParameter(event.modifiers);
  if (const Extended* key = FindExtended(event.virtualKey)) return ExtendedBytes(*key, modifier);
  // Shift-Tab and Ctrl-Tab are the back tab's codes, which have no character.
  if (event.virtualKey == kVkTab && (event.modifiers & (kShift | kLeftCtrl | kRightCtrl)) != 0) {
    return ExtendedBytes(Extended{kVkTab, 'Z', 0}, modifier);
  }
  if (AltAlone(event.modifiers)) return event.scan == 0 ? "" : Reported(0, AltScan(event.scan));
  // Wine reports Esc without its character.
  const char16_t ch = event.virtualKey == kVkEscape && event.ch == 0 ? u'\x1b' : event.ch;
  if (ch >= 0xD800 && ch <= 0xDBFF) {
    reader.highSurrogate = ch;
    return "";
  }
  char32_t codePoint = ch;
  if (ch >= 0xDC00 && ch <= 0xDFFF && reader.highSurrogate != 0) {
    codePoint = 0x10000 + ((reader.highSurrogate - 0xD800) << 10) + (ch - 0xDC00);
  }
  reader.highSurrogate = 0;
  if (codePoint == 0 && event.scan == 0) return "";
  return Reported(codePoint, event.scan);
}

}  // namespace

std::string KeyBytes(KeyEventReader& reader, const KeyEvent& event) {
  // A character made with Alt and the keypad's digits comes with Alt's release.
  if (!event.down) {
    return event.virtualKey == kVkMenu && event.ch != 0 ? Reported(event.ch, 0) : "";
  }
  if (OnlyAModifier(event.virtualKey) || event.virtualKey == kVkCancel ||
      event.virtualKey == kVkPause) {
    return "";
  }
  const std::string one = OneKey(reader, event);
  std::string bytes;
  for (int i = 0; i < std::clamp<int>(event.repeat, 1, kLongestRepeat); ++i) bytes += one;
  return bytes;
}

}  // namespace keyevents
