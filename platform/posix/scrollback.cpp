#include "platform/posix/scrollback.h"

namespace posix {

// The variable is inherited by whatever runs inside: trusted only under the one name VTE
// gives, not under xterm's, kitty's, tmux's or screen's started from such a window.
bool ClearKeepsTheWindow(std::string_view termName, bool (*isSet)(const char* variable)) {
  return termName == "xterm-256color" && isSet("VTE_VERSION");
}

}  // namespace posix
