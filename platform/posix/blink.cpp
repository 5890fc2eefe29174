#include "platform/posix/blink.h"

namespace posix {
namespace {

// Both draw blinking text steadily on purpose.
constexpr std::string_view kSteadyNames[] = {"xterm-kitty", "alacritty"};
constexpr const char* kSteadyMarkers[] = {
    "KITTY_WINDOW_ID", "ALACRITTY_WINDOW_ID", "ALACRITTY_SOCKET", "ALACRITTY_LOG",
};

}  // namespace

bool TerminalBlinks(std::string_view termName, bool (*isSet)(const char* variable)) {
  for (std::string_view steady : kSteadyNames) {
    if (termName == steady) return false;
  }
  // The markers are inherited by whatever runs inside: trust them only under the xterm
  // names these terminals fall back to, not under tmux, screen or the Linux console.
  if (!termName.starts_with("xterm")) return true;
  for (const char* marker : kSteadyMarkers) {
    if (isSet(marker)) return false;
  }
  return true;
}

}  // namespace posix
