#include "platform/windows/console_cells.h"

namespace windows {

PaintedCell PaintedOf(const platform::Cell& cell, const CodePage& page) {
  const auto colours = static_cast<uint16_t>(cell.fg | cell.bg << 4);
  if (cell.unwritten) return {u' ', colours};
  // Every glyph of both code pages lies in the BMP.
  const auto glyph = static_cast<char16_t>(page.glyphs[cell.ch]);
  return {glyph, static_cast<uint16_t>(colours | (cell.blink ? kBlinkSubstitute : 0))};
}

}  // namespace windows
