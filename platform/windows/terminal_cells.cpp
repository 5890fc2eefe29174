/*
 * Carries out a terminal byte stream on a CellConsole, which holds all the state between calls.
 * Interpret puts any saved tail before the new bytes and lets Step take one item at a time: a
 * character for Put, a control byte for Control, or a sequence that ReadSequence parses and
 * CarryOut performs. A length of 0 from Step means the item is unfinished, and its bytes wait in
 * pending. Code that alters cells also widens the changed rectangle, which TakeChanged hands over
 * and empties.
 */
#include "platform/windows/terminal_cells.h"

#include <algorithm>

namespace cells {
namespace {

constexpr char kEsc = 0x1B;
constexpr char16_t kReplacement = u'\uFFFD';
// ANSI's colour order (black, red, green, yellow, blue, magenta, cyan, white) in the PC's.
constexpr std::array<uint8_t, 8> kPcColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr size_t kLongestSequence = 64;  // longer is no sequence of the renderer's

void Mark(Rect& rect, int top, int left, int bottom, int right) {
  rect.top = std::min(rect.top, top);
  rect.left = std::min(rect.left, left);
  rect.bottom = std::max(rect.bottom, bottom);
  rect.right = std::max(rect.right, right);
}

// Cleared and scrolled-in cells take the background only, as terminals give them: a
// blinking blank looks like any blank, so it must not turn into the bright substitute.
Cell Blank(const CellConsole& console) {
  return Cell{u' ', static_cast<uint16_t>(console.fg | console.bg << 4)};
}

void BlankCells(CellConsole& console, int line, int from, int to) {
  for (int column = from; column <= to; ++column) console.cells[line][column] = Blank(console);
  Mark(console.changed, line, from, line, to);
}

void BlankLines(CellConsole& console, int from, int to) {
  for (int line = from; line <= to; ++line) BlankCells(console, line, 0, kColumns - 1);
}

void Put(CellConsole& console, char16_t ch) {
  console.cells[console.line][console.column] = Cell{ch, PenAttributes(console)};
  Mark(console.changed, console.line, console.column, console.line, console.column);
  if (console.column < kColumns - 1) ++console.column;  // autowrap off: the last column stays
}

// Only a cursor on scrollBottom scrolls the region. Elsewhere, even below the region, it moves
// down and stops at the last line; the column stays as it is.
void LineFeed(CellConsole& console) {
  if (console.line != console.scrollBottom) {
    if (console.line < kLines - 1) ++console.line;
    return;
  }
  // Going from the top down, each line is copied before it is overwritten.
  for (int line = console.scrollTop; line < console.scrollBottom; ++line) {
    console.cells[line] = console.cells[line + 1];
  }
  Mark(console.changed, console.scrollTop, 0, console.scrollBottom, kColumns - 1);
  BlankLines(console, console.scrollBottom, console.scrollBottom);
}

struct Sequence {
  bool privateMark = false;  // a '?' before the numbers
  std::array<int, 8> numbers{};
  int count = 0;
  char final = 0;
};

int NumberOr(const Sequence& sequence, int index, int fallback) {
  return index < sequence.count && sequence.numbers[index] > 0 ? sequence.numbers[index]
                                                                 : fallback;
}

void SelectGraphicRendition(CellConsole& console, const Sequence& sequence) {
  // "ESC [m" has no numbers, but one pass still runs on the zeroed first entry and resets the pen.
  for (int i = 0; i < std::max(sequence.count, 1); ++i) {
    const int code = sequence.numbers[i];
    if (code == 0) {
      console.fg = 7;
      console.bg = 0;
      console.blink = false;
      console.brightBackground = false;
    } else if (code == 5 || code == 25) {
      console.blink = code == 5;
    } else if (code >= 30 && code <= 37) {
      console.fg = kPcColour[code - 30];
    } else if (code >= 90 && code <= 97) {
      // Code 91 looks up entry 1, which is 4, and gives 12, the PC's bright red.
      console.fg = static_cast<uint8_t>(8 + kPcColour[code - 90]);
    } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
      // Codes 44 and 104 both pick entry 4, PC colour 1. The bright half is kept in a flag of its
      // own, so bg stays within 0 to 7 and PenAttributes adds the bit.
      console.bg = kPcColour[code % 10];
      console.brightBackground = code >= 100;
    }
  }
}

void Erase(CellConsole& console, const Sequence& sequence) {
  const int mode = sequence.count > 0 ? sequence.numbers[0] : 0;
  const bool inLine = sequence.final == 'K';
  const int first = inLine ? console.line : 0, last = inLine ? console.line : kLines - 1;
  if (mode == 0) {
    BlankCells(console, console.line, console.column, kColumns - 1);
    if (!inLine && console.line < last) BlankLines(console, console.line + 1, last);
  } else if (mode == 1) {
    if (!inLine && console.line > first) BlankLines(console, first, console.line - 1);
    BlankCells(console, console.line, 0, console.column);
  } else {
    BlankLines(console, first, last);
    // Stays set once a full-screen clear has happened, and a line erase never sets it.
    console.clearedAll = console.clearedAll || !inLine;
  }
}

void SetScrollRegion(CellConsole& console, const Sequence& sequence) {
  const int top = NumberOr(sequence, 0, 1) - 1, bottom = NumberOr(sequence, 1, kLines) - 1;
  // A region needs at least two lines, all on the screen; "ESC [5;5r" leaves both the old region
  // and the cursor alone. An accepted region sends the cursor to the top left of the screen, not
  // of the region.
  if (top >= bottom || bottom >= kLines) return;
  console.scrollTop = top;
  console.scrollBottom = bottom;
  console.line = 0;
  console.column = 0;
}

void CarryOut(CellConsole& console, const Sequence& sequence) {
  const int count = NumberOr(sequence, 0, 1);
  switch (sequence.final) {
    case 'H': case 'f':
      console.line = std::min(NumberOr(sequence, 0, 1), kLines) - 1;
      console.column = std::min(NumberOr(sequence, 1, 1), kColumns) - 1;
      break;
    case 'A': console.line = std::max(console.line - count, 0); break;
    case 'B': console.line = std::min(console.line + count, kLines - 1); break;
    case 'C': console.column = std::min(console.column + count, kColumns - 1); break;
    case 'D': console.column = std::max(console.column - count, 0); break;
    case 'J': case 'K': Erase(console, sequence); break;
    case 'm': if (!sequence.privateMark) SelectGraphicRendition(console, sequence); break;
    case 'r': SetScrollRegion(console, sequence); break;
    case 'h': case 'l':
      if (sequence.privateMark && NumberOr(sequence, 0, 0) == 25) {
        console.cursorVisible = sequence.final == 'h';
      }
      break;
    default: break;
  }
}

// A control sequence from after its "ESC [": the length through its final byte, 0 when
// the bytes end inside it. A foreign byte breaks it off: it is skipped up to there.
size_t ReadSequence(std::string_view bytes, Sequence& sequence) {
  size_t pos = 0;
  if (!bytes.empty() && bytes[0] == '?') {
    sequence.privateMark = true;
    pos = 1;
  }
  bool inNumber = false;
  for (; pos < bytes.size(); ++pos) {
    const auto byte = static_cast<uint8_t>(bytes[pos]);
    if (byte >= '0' && byte <= '9') {
      // The first digit of a number claims a slot, so count is at least 1 before count - 1 is used
      // as an index. With all slots taken, count stays at 8 and the index stays within the array.
      if (!inNumber && sequence.count < static_cast<int>(sequence.numbers.size())) {
        ++sequence.count;
      }
      inNumber = true;
      int& number = sequence.numbers[sequence.count - 1];
      // The cap keeps a long run of digits from overflowing the int.
      number = std::min(number * 10 + (byte - '0'), 9999);
    } else if (byte == ';') {
      // An empty place counts as a number of 0: ";5" gives 0 and 5.
      if (!inNumber && sequence.count < static_cast<int>(sequence.numbers.size())) {
        ++sequence.count;
      }
      inNumber = false;
    } else if (byte >= 0x20 && byte <= 0x3F) {
      continue;  // intermediate or private bytes the renderer never sends
    } else {
      // After a foreign byte final stays 0, for which CarryOut does nothing, yet the bytes are
      // used up.
      if (byte >= 0x40 && byte <= 0x7E) sequence.final = static_cast<char>(byte);
      return pos + 1;
    }
  }
  return 0;
}

// The length of the UTF-8 character starting the bytes, its code unit set; 0 when
// the bytes end inside it.
size_t ReadCharacter(std::string_view bytes, char16_t& ch) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  // A stray continuation byte, or a lead of 0xC0 or 0xC1, falls through to length 1 and shows as
  // the replacement character.
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  ch = kReplacement;
  if (length == 1) return 1;
  // The shift leaves just the lead's payload bits. For E2 82 AC the mask is 0x0F, so 2 grows to
  // 0x82 and then to 0x20AC.
  char32_t codePoint = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return 0;
    const auto byte = static_cast<uint8_t>(bytes[i]);
    // The byte that breaks the character is not consumed: E2 followed by 'A' puts a replacement
    // and then the 'A'.
    if ((byte & 0xC0) != 0x80) return i;
    codePoint = codePoint << 6 | (byte & 0x3F);
  }
  // A cell holds one UTF-16 unit, so characters above 0xFFFF keep the replacement, as do lone
  // surrogates.
  if (codePoint < 0x10000 && (codePoint < 0xD800 || codePoint > 0xDFFF)) {
    ch = static_cast<char16_t>(codePoint);
  }
  return length;
}

void Control(CellConsole& console, char byte) {
  if (byte == '\r') console.column = 0;
  if (byte == '\n') LineFeed(console);
  if (byte == '\b' && console.column > 0) --console.column;
}

// One item from the start of the bytes: its length, 0 when it is not complete yet.
size_t Step(CellConsole& console, std::string_view bytes) {
  const auto byte = static_cast<uint8_t>(bytes[0]);
  if (byte >= 0x80) {
    char16_t ch;
    const size_t used = ReadCharacter(bytes, ch);
    if (used > 0) Put(console, ch);
    return used;
  }
  if (byte != kEsc) {
    if (byte < 0x20 || byte == 0x7F) {
      Control(console, static_cast<char>(byte));
    } else {
      Put(console, byte);
    }
    return 1;
  }
  // An ESC at the end of a write waits, since the next byte decides whether a sequence begins.
  if (bytes.size() < 2) return 0;
  if (bytes[1] != '[') return 2;  // the renderer sends no other escape
  Sequence sequence;
  const size_t length = ReadSequence(bytes.substr(2), sequence);
  if (length == 0) return 0;
  CarryOut(console, sequence);
  return length + 2;
}

}  // namespace

void Interpret(CellConsole& console, std::string_view bytes) {
  std::string joined;
  if (!console.pending.empty()) {
    // The joined copy must outlive the loop, because bytes is a view into it while pending is
    // cleared and perhaps filled again.
    joined = console.pending.append(bytes);
    console.pending.clear();
    bytes = joined;
  }
  while (!bytes.empty()) {
    const size_t used = Step(console, bytes);
    if (used == 0) {
      // A longer unfinished tail is dropped, which bounds pending and lets the next call start
      // afresh.
      if (bytes.size() <= kLongestSequence) console.pending = bytes;
      return;
    }
    bytes.remove_prefix(used);
  }
}

Rect TakeChanged(CellConsole& console) {
  const Rect changed = console.changed;
  console.changed = Rect{};
  return changed;
}

void MarkAllChanged(CellConsole& console) {
  Mark(console.changed, 0, 0, kLines - 1, kColumns - 1);
}

// Foreground 7 on background 1 with blink gives 0x07 | 0x10 | 0x80 = 0x97. The background must be
// below 8, or it would set the blink's bit itself.
uint16_t WrittenAttributes(uint8_t fg, uint8_t bg, bool blink) {
  return static_cast<uint16_t>(fg | bg << 4 | (blink ? kBlinkSubstitute : 0));
}

uint16_t PenAttributes(const CellConsole& console) {
  return WrittenAttributes(console.fg, console.bg, console.blink || console.brightBackground);
}

}  // namespace cells
