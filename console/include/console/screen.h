#pragma once
// The console's own 80x25 model: cells, output position, pending scroll and colours.
// Every placement rule is computed here; the terminal only mirrors it.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/screen_cells.h"

struct Screen {
  platform::Rows cells;
  int line = 1;
  int column = 1;
  bool scrollPending = false;
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool blink = false;
  // What changed since the terminal was last brought up to date.
  uint32_t dirtyLines = 0;  // bit n-1 for line n
  std::array<platform::Span, platform::kLines> dirtySpans{};  // where each dirty line changed
  int scrolls = 0;  // scrolls of the print window, in order, before the dirty lines
  // The blank that the scrolls brought their lines in as, where no dirty span says
  // otherwise: lines brought in as blanks of other colours are dirty whole.
  platform::Cell scrollBlank;
  int bells = 0;  // bell characters (7) written; the caller sounds them
};

/// Cell at line, column (both from 1).
platform::Cell& CellAt(Screen& screen, int line, int column);
const platform::Cell& CellAt(const Screen& screen, int line, int column);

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
