#include "platform/posix/cursor_colour.h"

#include <cctype>   // isdigit: COLORFGBG
#include <cstdlib>  // strtol

namespace posix {
namespace {

// COLORFGBG ("0;default;15"): the palette index of rxvt's foreground; -1 where it names none.
int ForegroundIndex(const char* colours) {
  if (colours == nullptr || !isdigit(static_cast<unsigned char>(colours[0]))) return -1;
  char* end = nullptr;
  const long index = strtol(colours, &end, 10);
  return (*end == ';' || *end == '\0') && index <= 15 ? static_cast<int>(index) : -1;
}

}  // namespace

// Many terminals draw the cursor in their default foreground, which may be the program's
// black: a light grey one shows on it. The Linux console takes no colour request (it would
// print it). rxvt takes no reset (OSC 112), but draws the cursor in its foreground, and
// takes a palette index as a colour.
CursorColouring CursorColouringFor(std::string_view term, const char* colorFgBg) {
  if (term == "linux") return {};
  if (!term.starts_with("rxvt")) return {vt::CursorColour::kGreyResetAtEnd, 0};
  const int index = ForegroundIndex(colorFgBg);
  if (index < 0) return {};
  return {vt::CursorColour::kGreyIndexAtEnd, index};
}

}  // namespace posix
