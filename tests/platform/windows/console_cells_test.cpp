/*
 * Checks how a screen cell becomes what the Windows console paints: a UTF-16 glyph chosen by the
 * code page, and one attribute value. Each table row passes through PaintedOf on its own.
 */
#include "platform/windows/console_cells.h"

#include <gtest/gtest.h>

namespace {

using platform::Cell;
using windows::PaintedCell;

TEST(PaintedOf, GlyphsInTheirColoursTheBlinkAsTheBrightBackground) {
  struct Case {
    const char* name;
    int codePage;
    Cell cell;
    PaintedCell painted;
  };
  // The attribute holds the background above the low four bits and the foreground in them: 14 on 1
  // gives 0x1E. The highlight adds 0x80, so 7 becomes 0x87, except where the cell's last flag is
  // set: there 'q' paints as a plain blank.
  const Case cases[] = {
      {"a letter in the normal colours", 437, {'a', 7, 0, false, false}, {u'a', 0x07}},
      {"the highlight", 437, {'7', 7, 0, true, false}, {u'7', 0x87}},
      {"colours of both kinds", 437, {'x', 14, 1, false, false}, {u'x', 0x1E}},
      {"a Greek letter in code page 737", 737, {0x80, 7, 0, false, false}, {u'\u0391', 0x07}},
      {"the same byte in code page 437", 437, {0x80, 7, 0, false, false}, {u'\u00c7', 0x07}},
      {"a PC control glyph", 437, {1, 7, 0, false, false}, {u'\u263a', 0x07}},
      {"code 0 shows as a blank", 437, {0, 7, 0, false, false}, {u' ', 0x07}},
      {"a blank a scroll laid in the highlight is no bright blank", 437,
       {'q', 7, 0, true, true}, {u' ', 0x07}},
      {"a cleared blank keeps its background", 437, {' ', 7, 4, false, true}, {u' ', 0x47}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(windows::PaintedOf(c.cell, CodePageFor(c.codePage)), c.painted);
  }
}

}  // namespace
