#pragma once
// Reading the console model in tests: lines as text and which cells blink.
#include <string>

#include "console/display.h"
#include "console/output.h"

/// The 80 bytes of a screen line (from 1), blanks included.
inline std::string ScreenLine(int line) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    text += static_cast<char>(CellAt(DisplayedScreen(), line, column).ch);
  }
  return text;
}

/// A screen line without its trailing blanks.
inline std::string ScreenLineTrimmed(int line) {
  std::string text = ScreenLine(line);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

/// One character a cell: 'B' where a written cell blinks, '.' elsewhere.
inline std::string BlinkLine(int line) {
  std::string marks;
  for (int column = 1; column <= kColumns; ++column) {
    const Cell& cell = CellAt(DisplayedScreen(), line, column);
    marks += cell.blink && !cell.unwritten ? 'B' : '.';
  }
  return marks;
}
