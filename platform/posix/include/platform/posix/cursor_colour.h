#pragma once
// The cursor's colour on a terminal, by what its environment says of it. Part of the POSIX
// platform.
#include <string_view>

#include "platform/vt/capabilities.h"

namespace posix {

struct CursorColouring {
  vt::CursorColour colour = vt::CursorColour::kTerminals;
  int indexAtEnd = 0;  // for kGreyIndexAtEnd
};

/// The colouring for the terminal named `term`; `colorFgBg` is COLORFGBG (null: not set),
/// read only under rxvt.
CursorColouring CursorColouringFor(std::string_view term, const char* colorFgBg);

}  // namespace posix
