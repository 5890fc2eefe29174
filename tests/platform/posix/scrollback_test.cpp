// Which terminals keep the window in their scrollback at a clear, so that the start-up
// push is left out there.
#include "platform/posix/scrollback.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace posix;

namespace {

std::set<std::string> variables;  // the environment of the case

bool IsSet(const char* variable) { return variables.count(variable) != 0; }

struct ClearCase {
  const char* term;
  std::set<std::string> set;
  bool keeps;
};

TEST(ClearKeepsTheWindow, VteByItsVersionUnderTheNameItGives) {
  const ClearCase cases[] = {
      {"xterm-256color", {"VTE_VERSION"}, true},
      {"xterm-256color", {}, false},
      {"xterm-256color", {"KITTY_WINDOW_ID"}, false},
      // Terminals started from a VTE window inherit its variable under names of their own.
      {"xterm", {"VTE_VERSION"}, false},
      {"xterm-kitty", {"VTE_VERSION"}, false},
      {"rxvt-unicode-256color", {"VTE_VERSION"}, false},
      {"tmux-256color", {"VTE_VERSION"}, false},
      {"screen", {"VTE_VERSION"}, false},
      {"linux", {"VTE_VERSION"}, false},
      {"", {"VTE_VERSION"}, false},
  };
  for (const ClearCase& test : cases) {
    SCOPED_TRACE(std::string(test.term) + (test.set.empty() ? "" : " " + *test.set.begin()));
    variables = test.set;
    EXPECT_EQ(ClearKeepsTheWindow(test.term, IsSet), test.keeps);
  }
}

}  // namespace
