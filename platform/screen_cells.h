#pragma once
// The console's 80x25 screen as the platforms draw it: cells, rows, and what one
// operation changed. Shared by the console, which keeps the model, and the platforms.
#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr int kColumns = 80;
inline constexpr int kLines = 25;
inline constexpr int kWindowLines = 24;  // the print window; line 25 stays blank

struct Cell {
  uint8_t ch = ' ';  // a code of the program's code page
  uint8_t fg = 7;    // 0..15, PC palette
  uint8_t bg = 0;    // 0..7
  bool blink = false;
  /// A blank laid by a scroll or a clear rather than written: only its background shows.
  bool unwritten = true;
  bool operator==(const Cell&) const = default;
};

/// The columns of a line changed by an operation, from `from` to `to` (from 1); none when
/// from > to.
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

/// What one operation changed, in the order it happened: a clear, then scrolls of the
/// print window, then runs of cells on lines; and where the cursor stands and whether it
/// shows. The platform brings the console it draws on up to date with it.
struct ScreenUpdate {
  const Rows* rows = nullptr;  // the whole screen after the operation
  bool redraw = false;         // nothing shown can be trusted: draw everything anew
  bool cleared = false;        // a clear: every cell changed
  int scrolls = 0;             // scrolls of lines 1 to 24, made before the runs
  // The lines that the scrolls brought in, all of them blanks like `scrollBlank` where no
  // run says otherwise.
  uint32_t blankedLines = 0;
  Cell scrollBlank;
  uint32_t changedLines = 0;        // bit n-1 for line n
  const Span* changedSpans = nullptr;  // kLines spans: where each changed line changed
  // A text written within one line after the scrolls, its cells not among the runs: the
  // bytes of the codes it put from `textFrom` on `textLine`, all in one pen.
  std::string_view text;
  int textLine = 0;
  int textFrom = 0;
  int cursorLine = 1;  // the output position; where the cursor shows
  int cursorColumn = 1;
  bool cursorShown = false;
  bool scrollPending = false;  // the output position is below a full line 24
};

}  // namespace platform
