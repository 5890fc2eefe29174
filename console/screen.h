#pragma once
// The console's own 80x25 model: cells, output position, pending scroll and colours.
// Every placement rule is computed here; the terminal only mirrors it.
#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int kColumns = 80;
inline constexpr int kLines = 25;
inline constexpr int kWindowLines = 24;  // the print window; line 25 stays blank

struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;  // 0..15, PC palette
  uint8_t bg = 0;  // 0..7
  bool blink = false;
  /// A blank laid by a scroll or a clear rather than written: only its background shows.
  bool unwritten = true;
  bool operator==(const Cell&) const = default;
};

/// The columns written on a line since the terminal was last brought up to date, from
/// `from` to `to` (from 1); none when from > to.
struct Span {
  int from = kColumns + 1;
  int to = 0;
  bool operator==(const Span&) const = default;
};

using Row = std::array<Cell, kColumns>;

/// The 25 lines of cells. A scroll of the print window turns its 24 rows round instead
/// of moving them; line 25 stays where it is.
struct Rows {
  std::array<Row, kLines> stored{};
  int top = 0;  // where line 1 is stored
  bool operator==(const Rows&) const = default;
};

inline int StoredIndex(const Rows& rows, int line) {
  if (line == kLines) return kLines - 1;
  const int index = line - 1 + rows.top;
  return index < kWindowLines ? index : index - kWindowLines;
}

/// The cells of a line (from 1).
inline Row& RowOf(Rows& rows, int line) { return rows.stored[StoredIndex(rows, line)]; }
inline const Row& RowOf(const Rows& rows, int line) { return rows.stored[StoredIndex(rows, line)]; }

/// Lines 2 to 24 move up by one; the row that comes in as line 24 holds what line 1 held.
inline void ScrollRows(Rows& rows) { rows.top = rows.top + 1 < kWindowLines ? rows.top + 1 : 0; }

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

/// Forgets what changed (after the terminal has been brought up to date).
void ClearChanges(Screen& screen);
