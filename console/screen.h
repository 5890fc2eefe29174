#pragma once
// The console's own 80x25 model: cells, output position, pending scroll and colours.
// Every placement rule is computed here; the terminal only mirrors it.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/screen_cells.h"

using platform::Cell;
using platform::kColumns;
using platform::kLines;
using platform::kWindowLines;
using platform::Row;
using platform::RowOf;
using platform::Rows;
using platform::ScrollRows;
using platform::Span;
using platform::StoredIndex;

struct Screen {
  Rows cells;
  int line = 1;
  int column = 1;
  bool scrollPending = false;
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool blink = false;
  // What changed since the terminal was last brought up to date.
  uint32_t dirtyLines = 0;  // bit n-1 for line n
  std::array<Span, kLines> dirtySpans{};  // on each dirty line, where it changed
  int scrolls = 0;          // scrolls of the print window, in order, before the dirty lines
  // The lines that scrolls brought in blank, all of them `scrollBlank` where no dirty span
  // says otherwise: one check tells whether the terminal's scroll blanks show them.
  uint32_t blankedLines = 0;
  Cell scrollBlank;
  bool cleared = false;     // a clear happened (the whole screen is dirty)
  int bells = 0;            // bell characters (7) written; the caller sounds them
};

/// Cell at line, column (both from 1).
Cell& CellAt(Screen& screen, int line, int column);
const Cell& CellAt(const Screen& screen, int line, int column);

/// Every cell of lines 1 to 25 blank in the colours in force; position 1,1; no pending scroll.
void ScreenClear(Screen& screen);

/// The core writer: bytes one by one with wrap, pending scroll and control codes.
void ScreenWrite(Screen& screen, std::string_view text);

/// ScreenWrite for a text of characters alone that lands on one line, between two updates
/// of the terminal. A pending scroll is made and noted first, as ScreenWrite makes it; the
/// text's cells are not noted, since the caller draws them at once. False, with nothing
/// done, for any other text.
bool ScreenWriteInLine(Screen& screen, std::string_view text);

/// Makes a pending scroll now (the output position is then line 24, column 1).
void ScreenSettle(Screen& screen);

/// The line-fit rule: true when a text of this length must start on a new line.
bool NeedsNewLine(const Screen& screen, size_t length);

/// The colour rule; false when foreground or background is out of range.
bool ScreenSetColours(Screen& screen, int foreground, int background);

/// What changed since the platform was last brought up to date, for it to draw.
platform::ScreenUpdate UpdateOf(const Screen& screen, bool cursorShown);

/// Forgets what changed (after the platform has been brought up to date).
void ClearChanges(Screen& screen);
