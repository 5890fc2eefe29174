// Which terminals are known to show blinking text steadily.
#include "platform/posix/blink.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace posix;

namespace {

std::set<std::string> variables;  // the environment of the case

bool IsSet(const char* variable) { return variables.count(variable) != 0; }

struct BlinkCase {
  const char* term;
  std::set<std::string> set;
  bool blinks;
};

TEST(TerminalBlinks, ByNameAndByTheMarkersUnderAnXtermName) {
  const BlinkCase cases[] = {
      {"xterm-256color", {}, true},
      {"xterm", {"WINDOWID"}, true},
      {"linux", {}, true},
      {"rxvt-unicode-256color", {}, true},
      {"xterm-kitty", {}, false},
      {"alacritty", {}, false},
      {"xterm-256color", {"KITTY_WINDOW_ID"}, false},
      {"xterm-256color", {"ALACRITTY_WINDOW_ID"}, false},
      {"xterm-256color", {"ALACRITTY_SOCKET"}, false},
      {"xterm-256color", {"ALACRITTY_LOG"}, false},
      // tmux or screen started inside such a terminal draw their own blinking cells.
      {"tmux-256color", {"ALACRITTY_WINDOW_ID"}, true},
      {"screen", {"KITTY_WINDOW_ID"}, true},
      {"", {}, true},
  };
  for (const BlinkCase& test : cases) {
    SCOPED_TRACE(std::string(test.term) + (test.set.empty() ? "" : " " + *test.set.begin()));
    variables = test.set;
    EXPECT_EQ(TerminalBlinks(test.term, IsSet), test.blinks);
  }
}

}  // namespace
