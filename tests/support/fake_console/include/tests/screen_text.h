#pragma once
// Reading what the fake console shows in tests: lines as text and which cells blink.
#include <string>

#include "platform/screen_cells.h"
#include "tests/fake_console.h"

/// The cell that the console shows at line, column (both from 1).
inline const platform::Cell& ShownCell(int line, int column) {
  return fake::Shown().Line(line)[column - 1];
}

/// The 80 bytes of a shown line (from 1), blanks included.
inline std::string ScreenLine(int line) {
  std::string text;
  for (int column = 1; column <= platform::kColumns; ++column) {
    text += static_cast<char>(ShownCell(line, column).ch);
  }
  return text;
}

/// A shown line without its trailing blanks.
inline std::string ScreenLineTrimmed(int line) {
  std::string text = ScreenLine(line);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

/// One character a cell: 'B' where a written cell blinks, '.' elsewhere.
inline std::string BlinkLine(int line) {
  std::string marks;
  for (int column = 1; column <= platform::kColumns; ++column) {
    const platform::Cell& cell = ShownCell(line, column);
    marks += cell.blink && !cell.unwritten ? 'B' : '.';
  }
  return marks;
}
