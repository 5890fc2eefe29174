/*
 * Feeds made-up console key events to KeysOf and compares the PC keys that come out, each a
 * character and a scan code. The reader object carries state from one event to the next, so
 * independent cases take a fresh one and the two-halves test keeps one throughout. Ctrl-Break
 * leaves by a separate flag and is checked without the Keys helper, which expects that flag to be
 * clear.
 */
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "codepage/codepage.h"

namespace {

using platform::Key;
using windows::KeyEvent;
using windows::kLeftAlt;
using windows::kLeftCtrl;
using windows::kRightAlt;
using windows::kShift;

constexpr uint32_t kNumLock = 0x20, kEnhanced = 0x100;

// An event yields one key and a count, so the list is that key repeated. The parentheses matter:
// they choose the vector constructor that takes a count and a value. A count of 0 gives the empty
// list expected for releases and lone modifiers.
std::vector<Key> Keys(windows::KeyEventReader& reader, const KeyEvent& event) {
  const windows::EventKeys keys = windows::KeysOf(reader, event, CodePageFor(737));
  EXPECT_FALSE(keys.isBreak);
  return std::vector<Key>(static_cast<size_t>(keys.count), keys.key);
}

// The event's values are, in order: pressed, repeat count, virtual key code, scan code, UTF-16
// character and modifier flags.
struct Case {
  const char* name;
  KeyEvent event;
  std::vector<Key> keys;
};

// What the console reports for a key press, and the PC key the program must see.
TEST(KeyEvents, EachPressGivesThePcKey) {
  // Keys without a character give 0 and a code that can differ from the scan code: Alt-1 turns 2
  // into 120, Shift-F1 turns 59 into 84 and F11 turns 87 into 133. AltGr arrives as right Alt with
  // left Ctrl, so that pair must yield the character and not an Alt key. Characters are looked up
  // in code page 737, where alpha is 0x98; one the page lacks becomes '?' but keeps its scan code.
  const Case cases[] = {
      {"a", {true, 1, 'A', 30, u'a', kNumLock}, {{'a', 30}}},
      {"Shift-A", {true, 1, 'A', 30, u'A', kShift}, {{'A', 30}}},
      {"Enter", {true, 1, 0x0D, 28, u'\r', 0}, {{13, 28}}},
      {"keypad Enter", {true, 1, 0x0D, 28, u'\r', kEnhanced}, {{13, 28}}},
      {"Backspace", {true, 1, 0x08, 14, u'\b', 0}, {{8, 14}}},
      {"Esc", {true, 1, 0x1B, 1, 0x1B, 0}, {{27, 1}}},
      {"Esc as Wine reports it", {true, 1, 0x1B, 1, 0, 0}, {{27, 1}}},
      {"Alt-Esc", {true, 1, 0x1B, 1, 0, kLeftAlt}, {{0, 1}}},
      {"a character typed in another layout", {true, 1, 0, 0, u'\u03b2', 0}, {{0x99, 0}}},
      {"Tab", {true, 1, 0x09, 15, u'\t', 0}, {{9, 15}}},
      {"Shift-Tab", {true, 1, 0x09, 15, u'\t', kShift}, {{0, 15}}},
      {"Ctrl-Tab", {true, 1, 0x09, 15, 0, kLeftCtrl}, {{0, 148}}},
      {"Ctrl-C is a character", {true, 1, 'C', 46, 3, kLeftCtrl}, {{3, 46}}},
      {"Ctrl-2", {true, 1, '2', 3, 0, kLeftCtrl}, {{0, 3}}},
      {"keypad 1 with NumLock", {true, 1, 0x61, 79, u'1', kNumLock}, {{'1', 79}}},
      {"keypad 1 without NumLock is End", {true, 1, 0x23, 79, 0, 0}, {{0, 79}}},
      {"keypad 5 without NumLock", {true, 1, 0x0C, 76, 0, 0}, {{0, 76}}},
      {"Greek alpha", {true, 1, 'A', 30, u'\u03b1', 0}, {{0x98, 30}}},
      {"a character the page lacks", {true, 1, 'E', 18, u'\u20ac', kRightAlt | kLeftCtrl},
       {{'?', 18}}},
      {"AltGr gives its character", {true, 1, 'Q', 16, u'@', kRightAlt | kLeftCtrl}, {{'@', 16}}},
      {"Alt-A", {true, 1, 'A', 30, u'a', kLeftAlt}, {{0, 30}}},
      {"Alt-1", {true, 1, '1', 2, u'1', kLeftAlt}, {{0, 120}}},
      {"Alt-0", {true, 1, '0', 11, u'0', kLeftAlt}, {{0, 129}}},
      {"Alt-=", {true, 1, 0xBB, 13, u'=', kLeftAlt}, {{0, 131}}},
      {"Up", {true, 1, 0x26, 72, 0, kEnhanced}, {{0, 72}}},
      {"Ctrl-Left", {true, 1, 0x25, 75, 0, kEnhanced | kLeftCtrl}, {{0, 115}}},
      {"Alt-Down", {true, 1, 0x28, 80, 0, kEnhanced | kLeftAlt}, {{0, 160}}},
      {"Home", {true, 1, 0x24, 71, 0, kEnhanced}, {{0, 71}}},
      {"Ctrl-End", {true, 1, 0x23, 79, 0, kEnhanced | kLeftCtrl}, {{0, 117}}},
      {"Page Down", {true, 1, 0x22, 81, 0, kEnhanced}, {{0, 81}}},
      {"Insert", {true, 1, 0x2D, 82, 0, kEnhanced}, {{0, 82}}},
      {"Delete", {true, 1, 0x2E, 83, 0, kEnhanced}, {{0, 83}}},
      {"F1", {true, 1, 0x70, 59, 0, 0}, {{0, 59}}},
      {"Shift-F1", {true, 1, 0x70, 59, 0, kShift}, {{0, 84}}},
      {"F5", {true, 1, 0x74, 63, 0, 0}, {{0, 63}}},
      {"Ctrl-F10", {true, 1, 0x79, 68, 0, kLeftCtrl}, {{0, 103}}},
      {"F11", {true, 1, 0x7A, 87, 0, 0}, {{0, 133}}},
      {"Alt-F12", {true, 1, 0x7B, 88, 0, kLeftAlt}, {{0, 140}}},
      {"a held key repeats", {true, 3, 'X', 45, u'x', 0}, {{'x', 45}, {'x', 45}, {'x', 45}}},
      {"a release", {false, 1, 'A', 30, u'a', 0}, {}},
      {"Shift alone", {true, 1, 0x10, 42, 0, kShift}, {}},
      {"Ctrl alone", {true, 1, 0x11, 29, 0, kLeftCtrl}, {}},
      {"Caps Lock", {true, 1, 0x14, 58, 0, 0}, {}},
      {"Alt with keypad digits, at Alt's release", {false, 1, 0x12, 56, u'\u0394', 0},
       {{0x83, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new reader for each row keeps a half character or other state of one row out of the next.
    windows::KeyEventReader reader;
    EXPECT_EQ(Keys(reader, c.event), c.keys);
  }
}

// 0xD83D and 0xDE00 together encode U+1F600. The first half gives no key and waits in the reader;
// the second completes the character, which code page 737 lacks, hence a single '?'.
TEST(KeyEvents, ACharacterInTwoHalvesIsOneKey) {
  windows::KeyEventReader reader;
  EXPECT_TRUE(Keys(reader, {true, 1, 0, 0, 0xD83D, 0}).empty());
  EXPECT_EQ(Keys(reader, {true, 1, 0, 0, 0xDE00, 0}), (std::vector<Key>{{'?', 0}}));
  // A second half without its first is still one key.
  EXPECT_EQ(Keys(reader, {true, 1, 0, 0, 0xDE00, 0}), (std::vector<Key>{{'?', 0}}));
}

// The repeat count comes from the event, so it must be cut to what the key list may hold: 60000
// repeats give 32 keys.
TEST(KeyEvents, AStormOfRepeatsIsCapped) {
  windows::KeyEventReader reader;
  EXPECT_EQ(Keys(reader, {true, 60000, 'A', 30, u'a', 0}).size(), 32u);
}

// Ctrl-Break as Wine delivers it, a key press of its own: the break, never a key.
TEST(KeyEvents, CtrlBreakIsTheBreak) {
  // The break must be known by its key code even when the event carries no Ctrl flag, so both
  // forms are tried.
  for (const uint32_t modifiers : {kLeftCtrl, 0u}) {
    SCOPED_TRACE(modifiers);
    windows::KeyEventReader reader;
    const windows::EventKeys keys =
        windows::KeysOf(reader, {true, 1, 0x03, 70, 0, modifiers}, CodePageFor(437));
    EXPECT_TRUE(keys.isBreak);
    EXPECT_EQ(keys.count, 0);
  }
  windows::KeyEventReader reader;
  // The release must not count, or one press of Ctrl-Break would be reported as two breaks.
  EXPECT_FALSE(windows::KeysOf(reader, {false, 1, 0x03, 70, 0, kLeftCtrl}, CodePageFor(437)).isBreak);
}

}  // namespace
