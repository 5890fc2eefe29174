#pragma once
// What a terminal shows and the quirks it has, as its platform finds them (the locale, TERM,
// what the page's widget draws): one value that the platform hands to the renderer, the key
// reader and the start and end sequences.
#include "platform/vt/charset.h"

namespace vt {

/// The cursor's colour while the program holds the terminal. The terminal's own is handed
/// back at the end, by the reset where the terminal takes one, else by the palette index of
/// its foreground (rxvt, which draws its cursor in that colour); where it can be neither,
/// the cursor keeps the terminal's colour.
enum class CursorColour {
  kTerminals,
  kGreyResetAtEnd,
  kGreyIndexAtEnd,
};

struct Capabilities {
  bool utf8 = true;  // the terminal takes UTF-8: the code page's glyphs go out as UTF-8
  /// Without UTF-8: the bytes that show each code, and the code of each typed byte.
  const TerminalCharset* charset = nullptr;
  bool blinks = true;  // false: the blink shows as a bright background, as on a PC
  /// The Linux console: its bell is set to the tone's pitch and length while the program
  /// holds it, and it takes no colour for the cursor.
  bool linuxConsole = false;
  CursorColour cursorColour = CursorColour::kTerminals;
  int cursorIndexAtEnd = 0;  // the palette index handed back for kGreyIndexAtEnd
};

}  // namespace vt
