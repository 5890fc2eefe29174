#pragma once
// Whether the window's lines need pushing into the scrollback before the first clear. Part
// of the POSIX platform.
#include <string_view>

namespace posix {

/// True for the terminals whose clear moves the window's lines into the scrollback by
/// itself: VTE's, known by the version variable it sets, under the name it gives (isSet
/// tells which variables are set). Pushed first, the window would come back from there as
/// a window of blank lines.
bool ClearKeepsTheWindow(std::string_view termName, bool (*isSet)(const char* variable));

}  // namespace posix
