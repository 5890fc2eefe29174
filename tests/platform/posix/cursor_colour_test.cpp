// The cursor's colour by what the environment says of the terminal.
#include "platform/posix/cursor_colour.h"

#include <gtest/gtest.h>

#include <string>

using namespace posix;

namespace {

struct ColouringCase {
  const char* term;
  const char* colorFgBg;  // null: not set
  vt::CursorColour colour;
  int indexAtEnd;
};

TEST(CursorColouring, GreyWhereTheTerminalsOwnCanBeHandedBack) {
  const ColouringCase cases[] = {
      {"xterm-256color", nullptr, vt::CursorColour::kGreyResetAtEnd, 0},
      {"tmux-256color", "15;0", vt::CursorColour::kGreyResetAtEnd, 0},
      {"", nullptr, vt::CursorColour::kGreyResetAtEnd, 0},
      // The Linux console would print a colour request.
      {"linux", nullptr, vt::CursorColour::kTerminals, 0},
      // rxvt takes no reset: its foreground's palette index, where COLORFGBG names one.
      {"rxvt-unicode-256color", "0;default;15", vt::CursorColour::kGreyIndexAtEnd, 0},
      {"rxvt", "12;0", vt::CursorColour::kGreyIndexAtEnd, 12},
      {"rxvt-unicode", "15", vt::CursorColour::kGreyIndexAtEnd, 15},
      {"rxvt-unicode", nullptr, vt::CursorColour::kTerminals, 0},
      {"rxvt-unicode", "default;0", vt::CursorColour::kTerminals, 0},
      {"rxvt-unicode", "16;0", vt::CursorColour::kTerminals, 0},
      {"rxvt-unicode", "7x;0", vt::CursorColour::kTerminals, 0},
  };
  for (const ColouringCase& test : cases) {
    SCOPED_TRACE(std::string(test.term) + " " + (test.colorFgBg ? test.colorFgBg : "(unset)"));
    const CursorColouring colouring = CursorColouringFor(test.term, test.colorFgBg);
    EXPECT_EQ(colouring.colour, test.colour);
    EXPECT_EQ(colouring.indexAtEnd, test.indexAtEnd);
  }
}

}  // namespace
