#pragma once
// The least window that shows the console's screen: one rule for every platform.
#include <string>

#include "platform/screen_cells.h"

namespace platform {

struct WindowSize {
  int columns = 0;
  int lines = 0;
};

/// The screen's 80 columns, and its lines down to the last one that the platform draws
/// itself. Line 25 only ever holds the blanks of the clear: where the terminal's own clear
/// lays them, as on a POSIX terminal or in the page's widget, the print window's 24 lines
/// show everything the program writes; where the platform paints every cell of the screen,
/// as the Windows console does, the window holds line 25 too.
constexpr WindowSize LeastWindow(bool paintsLine25) {
  return {kColumns, paintsLine25 ? kLines : kWindowLines};
}

/// True when a window of this size shows the screen. One that does not know its size (0x0)
/// is taken at its word.
constexpr bool ShowsTheScreen(WindowSize window, WindowSize least) {
  return (window.columns == 0 && window.lines == 0) ||
         (window.columns >= least.columns && window.lines >= least.lines);
}

/// "70x20; it must be at least 80x24": how each platform's message about a window too
/// small ends.
inline std::string TooSmallText(WindowSize window, WindowSize least) {
  return std::to_string(window.columns) + "x" + std::to_string(window.lines) +
         "; it must be at least " + std::to_string(least.columns) + "x" +
         std::to_string(least.lines);
}

}  // namespace platform
