#pragma once
// The renderer's terminal byte stream carried out on a grid of console cells, for a
// console that takes cells (UTF-16 characters with PC attributes) instead of bytes.
// Only what the renderer sends is understood: cursor placement and forward motion,
// CR, LF and BS, SGR 0, 5, 25 and the colours (bright backgrounds too), the clear, the
// scroll region, the cursor's visibility, and UTF-8 glyphs. Autowrap is off, as the
// renderer expects.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cells {

inline constexpr int kColumns = 80;
inline constexpr int kLines = 25;
/// The PC attribute's bright-background bit; a console without blink shows the blink so.
inline constexpr uint16_t kBlinkSubstitute = 0x80;

struct Cell {
  char16_t ch = u' ';
  uint16_t attributes = 7;  // foreground | background << 4, as the PC text screen has it
  bool operator==(const Cell&) const = default;
};

/// Lines and columns from 0, both ends included; empty when top > bottom.
struct Rect {
  int top = kLines, left = kColumns, bottom = -1, right = -1;
  bool Empty() const { return top > bottom; }
  bool operator==(const Rect&) const = default;
};

struct CellConsole {
  std::array<std::array<Cell, kColumns>, kLines> cells{};
  int line = 0;  // the cursor, from 0
  int column = 0;
  int scrollTop = 0;
  int scrollBottom = kLines - 1;
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool blink = false;
  bool brightBackground = false;  // SGR 100 to 107: the same bit as the blink
  bool cursorVisible = true;
  bool clearedAll = false;  // the whole screen was cleared; the platform resets it
  Rect changed;         // the cells changed since the last TakeChanged
  std::string pending;  // the unfinished tail of the last write: a sequence or a character
};

/// Carries out the bytes; an unfinished sequence at the end waits for the next call.
void Interpret(CellConsole& console, std::string_view bytes);

/// The rectangle of cells changed since the last call, and forgets it.
Rect TakeChanged(CellConsole& console);

/// Marks every cell changed, for a repaint of the whole grid.
void MarkAllChanged(CellConsole& console);

/// The attributes of a written character: the blink as the bright background.
uint16_t WrittenAttributes(uint8_t fg, uint8_t bg, bool blink);

/// The attributes of a character written now.
uint16_t PenAttributes(const CellConsole& console);

}  // namespace cells
