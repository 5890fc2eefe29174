#include "platform/windows/console_keys.h"

#include <algorithm>
#include <array>
#include <optional>

namespace windows {
namespace {

using platform::ExtendedKey;
using platform::Key;

// The virtual keys named here, as the console numbers them.
constexpr uint16_t kVkCancel = 0x03, kVkTab = 0x09, kVkClear = 0x0C, kVkEscape = 0x1B,
                   kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13,
                   kVkCapital = 0x14, kVkLeftWindows = 0x5B, kVkRightWindows = 0x5C,
                   kVkNumLock = 0x90, kVkScroll = 0x91, kVkLeftShift = 0xA0,
                   kVkRightMenu = 0xA5;
constexpr int kLongestRepeat = 32;

struct Extended {
  uint16_t virtualKey;
  ExtendedKey key;
};

constexpr std::array<Extended, 23> kExtendedKeys = {{
    {0x26, platform::kUp},      {0x28, platform::kDown},     {0x27, platform::kRight},
    {0x25, platform::kLeft},    {kVkClear, platform::kCentre}, {0x23, platform::kEnd},
    {0x24, platform::kHome},    {0x2D, platform::kInsert},   {0x2E, platform::kDelete},
    {0x21, platform::kPageUp},  {0x22, platform::kPageDown},
    {0x70, platform::kFunctionKeys[0]}, {0x71, platform::kFunctionKeys[1]},
    {0x72, platform::kFunctionKeys[2]}, {0x73, platform::kFunctionKeys[3]},
    {0x74, platform::kFunctionKeys[4]}, {0x75, platform::kFunctionKeys[5]},
    {0x76, platform::kFunctionKeys[6]}, {0x77, platform::kFunctionKeys[7]},
    {0x78, platform::kFunctionKeys[8]}, {0x79, platform::kFunctionKeys[9]},
    {0x7A, platform::kFunctionKeys[10]}, {0x7B, platform::kFunctionKeys[11]},
}};

bool OnlyAModifier(uint16_t virtualKey) {
  return virtualKey == kVkShift || virtualKey == kVkControl || virtualKey == kVkMenu ||
         virtualKey == kVkCapital || virtualKey == kVkNumLock || virtualKey == kVkScroll ||
         virtualKey == kVkLeftWindows || virtualKey == kVkRightWindows ||
         (virtualKey >= kVkLeftShift && virtualKey <= kVkRightMenu);
}

platform::Modifiers HeldIn(uint32_t modifiers) {
  return {(modifiers & kShift) != 0, (modifiers & (kLeftCtrl | kRightCtrl)) != 0,
          (modifiers & (kLeftAlt | kRightAlt)) != 0};
}

const ExtendedKey* FindExtended(uint16_t virtualKey) {
  for (const Extended& extended : kExtendedKeys) {
    if (extended.virtualKey == virtualKey) return &extended.key;
  }
  return nullptr;
}

// A character with the scan code of its key: a character the page lacks shows as '?'.
Key Reported(const CodePage& page, char32_t codePoint, uint16_t scan) {
  if (scan > 255) return {};
  const auto scanCode = static_cast<uint8_t>(scan);
  if (codePoint < 0x80) return {static_cast<uint8_t>(codePoint), scanCode};
  const int byte = ByteForCodePoint(page, codePoint);
  return {static_cast<uint8_t>(byte < 0 ? '?' : byte), scanCode};
}

// Alt with a key of the main block: no character; the digit row has codes of its own.
uint16_t AltScan(uint16_t scan) { return scan >= 2 && scan <= 13 ? scan + 118 : scan; }

bool AltAlone(uint32_t modifiers) {
  return (modifiers & (kLeftAlt | kRightAlt)) != 0 &&
         (modifiers & (kLeftCtrl | kRightCtrl)) == 0;  // Ctrl with Alt is AltGr's character
}

std::optional<Key> CharacterKey(KeyEventReader& reader, const KeyEvent& event,
                                const CodePage& page) {
  // Wine reports Esc without its character.
  const char16_t ch = event.virtualKey == kVkEscape && event.ch == 0 ? u'\x1b' : event.ch;
  if (ch >= 0xD800 && ch <= 0xDBFF) {
    reader.highSurrogate = ch;
    return std::nullopt;
  }
  char32_t codePoint = ch;
  if (ch >= 0xDC00 && ch <= 0xDFFF && reader.highSurrogate != 0) {
    codePoint = 0x10000 + ((reader.highSurrogate - 0xD800) << 10) + (ch - 0xDC00);
  }
  reader.highSurrogate = 0;
  if (codePoint == 0 && event.scan == 0) return std::nullopt;
  return Reported(page, codePoint, event.scan);
}

std::optional<Key> OneKey(KeyEventReader& reader, const KeyEvent& event, const CodePage& page) {
  const platform::Modifiers held = HeldIn(event.modifiers);
  if (const ExtendedKey* key = FindExtended(event.virtualKey)) return WithModifiers(*key, held);
  // Shift-Tab and Ctrl-Tab are the back tab's codes, which have no character.
  if (event.virtualKey == kVkTab && (held.shift || held.ctrl)) {
    return WithModifiers(platform::kBackTab, held);
  }
  if (AltAlone(event.modifiers)) {
    if (event.scan == 0) return std::nullopt;
    return Reported(page, 0, AltScan(event.scan));
  }
  return CharacterKey(reader, event, page);
}

}  // namespace

EventKeys KeysOf(KeyEventReader& reader, const KeyEvent& event, const CodePage& page) {
  // A character made with Alt and the keypad's digits comes with Alt's release.
  if (!event.down) {
    if (event.virtualKey != kVkMenu || event.ch == 0) return {};
    return {Reported(page, event.ch, 0), 1};
  }
  // Ctrl-Break: Wine delivers it as this key press, not as the console's break event.
  if (event.virtualKey == kVkCancel) return {{}, 0, true};
  if (OnlyAModifier(event.virtualKey) || event.virtualKey == kVkPause) return {};
  const std::optional<Key> key = OneKey(reader, event, page);
  if (!key) return {};
  return {*key, std::clamp<int>(event.repeat, 1, kLongestRepeat)};
}

}  // namespace windows
