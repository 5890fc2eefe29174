#pragma once
// Brings the terminal up to date with the model, sending only what changed.
#include <array>
#include <string>
#include <string_view>

#include "console/charset.h"
#include "console/codepage.h"
#include "console/screen.h"

struct Renderer {
  Rows shown;               // what the terminal shows
  bool known = false;       // nothing is known of the terminal before the first clear
  int line = 1;             // the terminal's cursor
  int column = 1;
  uint8_t fg = 7;           // the terminal's attributes in force
  uint8_t bg = 0;
  bool blink = false;
  bool cursorVisible = false;
  bool utf8 = true;
  bool blinks = true;       // false: the blink shows as a bright background, as on a PC
  const CodePage* codePage = nullptr;
  std::string out;          // the bytes of the last update, kept for its room
  const TerminalCharset* charset = nullptr;  // how the codes show, where not in UTF-8
};

/// The bytes that make the terminal show the screen, then the cursor (shown or hidden)
/// at the output position. Forgets the screen's changes. The bytes stay valid until the
/// renderer's next update.
std::string_view Render(Renderer& renderer, Screen& screen, bool showCursor);

/// The bytes that repaint the whole screen, after a resize; valid as Render's.
std::string_view Repaint(Renderer& renderer, Screen& screen, bool showCursor);

/// Whether RenderInLine can bring the terminal up to date: it knows the terminal, and the
/// cursor is hidden.
inline bool RendersInLine(const Renderer& renderer) {
  return renderer.known && !renderer.cursorVisible;
}

/// What brings the terminal up to date, the cursor staying hidden, after ScreenWriteInLine
/// stored `text` on `line` from column `from`: the scroll it made, if any, then, where the
/// cursor stands on the line, the text itself, after the pen where it changes; the cells
/// it rewrites as they were are sent too. Forgets the screen's changes. Valid while the
/// text is and until the renderer's next update.
std::string_view RenderInLine(Renderer& renderer, Screen& screen, int line, int from,
                              std::string_view text);
