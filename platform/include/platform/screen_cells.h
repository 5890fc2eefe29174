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
class Rows {
 public:
  /// The cells of a line (from 1).
  Row& Line(int line) { return stored_[Stored(line)]; }
  const Row& Line(int line) const { return stored_[Stored(line)]; }

  /// Lines 2 to 24 move up by one; the row that comes in as line 24 holds what line 1 held.
  void ScrollWindow() { top_ = top_ + 1 < kWindowLines ? top_ + 1 : 0; }

  /// Every cell of the 25 lines.
  void Fill(const Cell& cell) {
    for (Row& row : stored_) row.fill(cell);
  }

  /// The same cells, line by line, however each is stored.
  bool operator==(const Rows& other) const {
    for (int line = 1; line <= kLines; ++line) {
      if (Line(line) != other.Line(line)) return false;
    }
    return true;
  }

 private:
  int Stored(int line) const {
    if (line == kLines) return kLines - 1;
    const int index = line - 1 + top_;
    return index < kWindowLines ? index : index - kWindowLines;
  }

  std::array<Row, kLines> stored_{};
  int top_ = 0;  // where line 1 is stored
};

/// What one operation changed, in the order it happened: scrolls of the print window, each
/// bringing line 24 in as `scrollBlank`, then runs of cells on lines; and where the cursor
/// stands and whether it shows. The platform brings the screen it draws up to date with it.
/// Line 25 is only ever blank in the colours of a clear: a run on it is a clear, which
/// changes every line whole.
struct ScreenUpdate {
  /// The whole screen after the operation. The console keeps it where it is for the rest of
  /// the run: a platform may keep the pointer to draw the screen anew (after a resize).
  const Rows* rows = nullptr;
  int scrolls = 0;  // scrolls of lines 1 to 24, made before the runs
  Cell scrollBlank;
  uint32_t changedLines = 0;           // bit n-1 for line n
  const Span* changedSpans = nullptr;  // kLines spans: where each changed line changed
  // A text written within one line after the scrolls, its cells not among the runs: the
  // bytes of the codes it put from `textFrom` on `textLine`, all in one pen. The listing's
  // fields take this way; bench/README.md has the figure it saves.
  std::string_view text;
  int textLine = 0;
  int textFrom = 0;
  int cursorLine = 1;  // the output position; where the cursor shows
  int cursorColumn = 1;
  bool cursorShown = false;
  bool scrollPending = false;  // the output position is below a full line 24
};

inline constexpr uint32_t kWindowBits = (1u << kWindowLines) - 1;

/// A clear: line 25 changed, with every other line.
inline bool ClearsTheScreen(const ScreenUpdate& update) {
  return (update.changedLines >> (kLines - 1) & 1u) != 0;
}

/// The lines of the print window that `scrolls` scrolls brought in, bit n-1 for line n:
/// the last ones, all 24 after as many scrolls.
inline uint32_t LinesBroughtIn(int scrolls) {
  if (scrolls >= kWindowLines) return kWindowBits;
  return kWindowBits & ~((1u << (kWindowLines - scrolls)) - 1);
}

/// The screen as an update leaves it: what a platform keeps to draw it all anew after a
/// resize. No rows before the first update.
struct ScreenState {
  const Rows* rows = nullptr;
  int cursorLine = 1;
  int cursorColumn = 1;
  bool cursorShown = false;
};

inline ScreenState StateAfter(const ScreenUpdate& update) {
  return {update.rows, update.cursorLine, update.cursorColumn, update.cursorShown};
}

/// An update that changes nothing of that screen.
inline ScreenUpdate Unchanged(const ScreenState& state) {
  ScreenUpdate update;
  update.rows = state.rows;
  update.cursorLine = state.cursorLine;
  update.cursorColumn = state.cursorColumn;
  update.cursorShown = state.cursorShown;
  return update;
}

}  // namespace platform
