#pragma once
// Which terminals show blinking text. Part of the POSIX platform.
#include <string_view>

namespace posix {

/// False for the terminals known to ignore blinking: by their TERM name, or, where one
/// runs under a borrowed xterm name, by the variables it sets (isSet tells which are set).
bool TerminalBlinks(std::string_view termName, bool (*isSet)(const char* variable));

}  // namespace posix
