#pragma once
// Brings a terminal emulator up to date with the console's screen, sending only what
// changed, in escape sequences.
#include <array>
#include <string>
#include <string_view>

#include "codepage/codepage.h"
#include "platform/screen_cells.h"
#include "platform/vt/capabilities.h"

namespace vt {

/// The PC palette's order (black, blue, green, cyan, red, magenta, brown, grey) in ANSI's.
inline constexpr std::array<int, 8> kAnsiColourOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

struct Renderer {
  platform::Rows shown;     // what the terminal shows
  bool known = false;       // nothing is known of the terminal before the first clear
  int line = 1;             // the terminal's cursor
  int column = 1;
  uint8_t fg = 7;           // the terminal's attributes in force
  uint8_t bg = 0;
  bool blink = false;
  bool cursorVisible = false;
  Capabilities terminal;    // how the codes show, and whether the blink does
  const CodePage* codePage = nullptr;
  std::string out;          // the bytes of the last update, kept for its room
};

/// The bytes that bring the terminal up to date with the update, the cursor last (shown
/// or hidden at the output position). Valid until the renderer's next update, and while
/// the update's text is.
std::string_view Render(Renderer& renderer, const platform::ScreenUpdate& update);

/// The bytes that draw the screen after the update anew, trusting nothing that the terminal
/// shows (after a resize, or a retake): the scroll region set again, the terminal cleared,
/// every line drawn.
std::string_view Repaint(Renderer& renderer, const platform::ScreenUpdate& update);

}  // namespace vt
