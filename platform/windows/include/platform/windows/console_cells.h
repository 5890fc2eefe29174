#pragma once
// The console's cells as the Windows console paints them: a UTF-16 glyph and the PC
// attribute (foreground | background << 4). Pure code, without the Windows API.
#include <cstdint>

#include "codepage/codepage.h"
#include "platform/screen_cells.h"

namespace windows {

/// The PC attribute's bright-background bit; a console without blink shows the blink so.
inline constexpr uint16_t kBlinkSubstitute = 0x80;

struct PaintedCell {
  char16_t ch = u' ';
  uint16_t attributes = 7;
  bool operator==(const PaintedCell&) const = default;
};

/// A written cell shows its glyph in its colours, the blink as the bright background; a
/// blank that a clear or a scroll laid shows only its colours, never the substitute.
PaintedCell PaintedOf(const platform::Cell& cell, const CodePage& page);

}  // namespace windows
