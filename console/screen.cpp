#include "console/screen.h"

#include <algorithm>
#include <bit>

namespace {

using platform::Cell;
using platform::kColumns;
using platform::kLines;
using platform::kWindowBits;
using platform::kWindowLines;
using platform::Span;

uint32_t LineBit(int line) { return 1u << (line - 1); }

constexpr Span kWholeLine{1, kColumns};

void MarkWholeLine(Screen& screen, int line) {
  screen.dirtyLines |= LineBit(line);
  screen.dirtySpans[line - 1] = kWholeLine;
}

void MarkCell(Screen& screen, int line, int column) {
  screen.dirtyLines |= LineBit(line);
  Span& span = screen.dirtySpans[line - 1];
  span.from = std::min(span.from, column);
  span.to = std::max(span.to, column);
}

Cell Blank(const Screen& screen) {
  return Cell{' ', screen.fg, screen.bg, screen.blink, true};
}

// Blank lines in two colours since the last update: the earlier ones, moved up by the
// scroll just made, are drawn whole.
void KeepOneScrollBlank(Screen& screen, const Cell& blank) {
  if (blank == screen.scrollBlank) return;
  const uint32_t earlier = platform::LinesBroughtIn(screen.scrolls) >> 1;
  for (uint32_t lines = earlier; lines != 0; lines &= lines - 1) {
    MarkWholeLine(screen, std::countr_zero(lines) + 1);
  }
  screen.scrollBlank = blank;
}

void Scroll(Screen& screen) {
  screen.cells.ScrollWindow();
  const Cell blank = Blank(screen);
  screen.cells.Line(kWindowLines).fill(blank);
  for (int line = 1; line < kWindowLines; ++line) {
    screen.dirtySpans[line - 1] = screen.dirtySpans[line];
  }
  screen.dirtySpans[kWindowLines - 1] = Span{};
  screen.line = kWindowLines;
  screen.column = 1;
  // The dirty lines move with their contents; line 25 stays where it is.
  const uint32_t window = (screen.dirtyLines & kWindowBits) >> 1;
  screen.dirtyLines = (screen.dirtyLines & ~kWindowBits) | window;
  KeepOneScrollBlank(screen, blank);
  ++screen.scrolls;
}

void NextLine(Screen& screen) {
  screen.column = 1;
  if (screen.line < kWindowLines) {
    ++screen.line;
  } else {
    Scroll(screen);
  }
}

// On from the character just stored. After column 80 of line 24 the scroll is left
// pending; a byte that follows makes it first, so it is made at once after all.
void MoveOn(Screen& screen) {
  if (screen.column < kColumns) {
    ++screen.column;
  } else if (screen.line < kWindowLines) {
    NextLine(screen);
  } else {
    screen.column = 1;
    screen.scrollPending = true;
  }
}

void PutCharacter(Screen& screen, uint8_t byte) {
  CellAt(screen, screen.line, screen.column) =
      Cell{byte, screen.fg, screen.bg, screen.blink, false};
  MarkCell(screen, screen.line, screen.column);
  MoveOn(screen);
}

void Tab(Screen& screen) {
  const int blanks = 8 - (screen.column - 1) % 8;
  for (int i = 0; i < blanks; ++i) PutCharacter(screen, ' ');
}

void CursorRight(Screen& screen) {
  if (screen.column < kColumns) {
    ++screen.column;
  } else if (screen.line < kWindowLines) {
    screen.column = 1;
    ++screen.line;
  }
}

void CursorLeft(Screen& screen) {
  if (screen.column > 1) {
    --screen.column;
  } else if (screen.line > 1) {
    screen.column = kColumns;
    --screen.line;
  }
}

// Acts on a control code of the table; false when the byte is a character to show.
bool ControlCode(Screen& screen, uint8_t byte) {
  switch (byte) {
    case 7: ++screen.bells; return true;
    case 9: Tab(screen); return true;
    case 10:
    case 13: NextLine(screen); return true;
    case 11: screen.line = 1; screen.column = 1; return true;
    case 12: ScreenClear(screen); return true;
    case 28: CursorRight(screen); return true;
    case 29: CursorLeft(screen); return true;
    case 30: if (screen.line > 1) --screen.line; return true;
    case 31: if (screen.line < kWindowLines) ++screen.line; return true;
    default: return false;
  }
}

// The codes that ControlCode acts on.
constexpr uint32_t kControlCodes = (1u << 7) | (1u << 9) | (1u << 10) | (1u << 11) | (1u << 12) |
                                   (1u << 13) | (1u << 28) | (1u << 29) | (1u << 30) | (1u << 31);

bool IsControlCode(uint8_t byte) { return byte < 32 && (kControlCodes >> byte & 1u) != 0; }

// How many of the text's first bytes, up to `room`, are characters rather than control codes.
size_t CharactersAhead(std::string_view text, size_t room) {
  size_t count = 0;
  while (count < room && !IsControlCode(static_cast<uint8_t>(text[count]))) ++count;
  return count;
}

// Stores characters from the output position along its line and moves on past them.
void StoreOnLine(Screen& screen, std::string_view characters) {
  Cell* cells = &CellAt(screen, screen.line, screen.column);
  for (const char character : characters) {
    *cells++ = Cell{static_cast<uint8_t>(character), screen.fg, screen.bg, screen.blink, false};
  }
  screen.column += static_cast<int>(characters.size()) - 1;
  MoveOn(screen);
}

// Stores the text's first characters that land on the current line, where nothing but
// storing them happens, and returns how many.
size_t StorePlainRun(Screen& screen, std::string_view text) {
  const size_t room = std::min(text.size(), static_cast<size_t>(kColumns + 1 - screen.column));
  const size_t run = CharactersAhead(text, room);
  if (run == 0) return 0;
  MarkCell(screen, screen.line, screen.column);
  MarkCell(screen, screen.line, screen.column + static_cast<int>(run) - 1);
  StoreOnLine(screen, text.substr(0, run));
  return run;
}

}  // namespace

platform::Cell& CellAt(Screen& screen, int line, int column) {
  return screen.cells.Line(line)[column - 1];
}

const platform::Cell& CellAt(const Screen& screen, int line, int column) {
  return screen.cells.Line(line)[column - 1];
}

// Every line changes whole, line 25 among them, which nothing else changes: the update
// tells a clear by it. The scrolls before it show nothing any more.
void ScreenClear(Screen& screen) {
  screen.cells.Fill(Blank(screen));
  screen.line = 1;
  screen.column = 1;
  screen.scrollPending = false;
  for (int line = 1; line <= kLines; ++line) MarkWholeLine(screen, line);
  screen.scrolls = 0;
}

void ScreenSettle(Screen& screen) {
  if (!screen.scrollPending) return;
  screen.scrollPending = false;
  Scroll(screen);
}

void ScreenWrite(Screen& screen, std::string_view text) {
  if (text.empty()) return;
  // Whatever the first byte is, a pending scroll is made before it.
  ScreenSettle(screen);
  const size_t run = StorePlainRun(screen, text);
  for (const char character : text.substr(run)) {
    ScreenSettle(screen);
    const auto byte = static_cast<uint8_t>(character);
    if (!ControlCode(screen, byte)) PutCharacter(screen, byte);
  }
}

bool ScreenWriteInLine(Screen& screen, std::string_view text) {
  // A pending scroll keeps the output position at column 1, where every text fits.
  if (text.empty() || text.size() > static_cast<size_t>(kColumns + 1 - screen.column) ||
      CharactersAhead(text, text.size()) != text.size()) {
    return false;
  }
  ScreenSettle(screen);
  StoreOnLine(screen, text);
  return true;
}

bool NeedsNewLine(const Screen& screen, size_t length) {
  if (length == 0 || length > static_cast<size_t>(kColumns)) return false;
  // A pending scroll keeps the output position at column 1: the text then fits.
  return screen.column + static_cast<int>(length) - 1 > kColumns;
}

bool ScreenSetColours(Screen& screen, int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) return false;
  screen.fg = static_cast<uint8_t>(foreground % 16);
  screen.blink = foreground >= 16;
  screen.bg = static_cast<uint8_t>(background % 8);
  return true;
}

platform::ScreenUpdate UpdateOf(const Screen& screen, bool cursorShown) {
  platform::ScreenUpdate update;
  update.rows = &screen.cells;
  update.scrolls = screen.scrolls;
  update.scrollBlank = screen.scrollBlank;
  update.changedLines = screen.dirtyLines;
  update.changedSpans = screen.dirtySpans.data();
  update.cursorLine = screen.line;
  update.cursorColumn = screen.column;
  update.cursorShown = cursorShown;
  update.scrollPending = screen.scrollPending;
  return update;
}

void ClearChanges(Screen& screen) {
  // Only a dirty line has a span.
  for (uint32_t lines = screen.dirtyLines; lines != 0; lines &= lines - 1) {
    screen.dirtySpans[std::countr_zero(lines)] = Span{};
  }
  screen.dirtyLines = 0;
  screen.scrolls = 0;
}
