// The least window: the screen's columns and the lines the platform draws itself.
#include "platform/least_window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::LeastWindow;
using platform::ShowsTheScreen;
using platform::TooSmallText;
using platform::WindowSize;

struct WindowCase {
  WindowSize window;
  bool paintsLine25;
  bool shows;
};

TEST(LeastWindow, TheScreensColumnsAndTheLinesThePlatformDraws) {
  const WindowCase cases[] = {
      {{80, 24}, false, true},  // line 25 is the terminal's own blank
      {{80, 24}, true, false},  // painted as cells, it needs a line of the window
      {{80, 25}, true, true},
      {{200, 60}, true, true},
      {{79, 25}, false, false},
      {{79, 25}, true, false},
      {{80, 23}, false, false},
      {{0, 0}, false, true},  // a terminal that does not know its size
      {{0, 24}, false, false},
  };
  for (const WindowCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.window.columns) + "x" + std::to_string(test.window.lines) +
                 (test.paintsLine25 ? " painted" : " cleared by the terminal"));
    EXPECT_EQ(ShowsTheScreen(test.window, LeastWindow(test.paintsLine25)), test.shows);
  }
}

TEST(LeastWindow, TheMessagesSayTheSizeAndTheLeast) {
  EXPECT_EQ(TooSmallText({70, 20}, LeastWindow(false)), "70x20; it must be at least 80x24");
  EXPECT_EQ(TooSmallText({80, 24}, LeastWindow(true)), "80x24; it must be at least 80x25");
}

}  // namespace
