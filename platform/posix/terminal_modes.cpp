#include "platform/posix/terminal_modes.h"

#include <sys/ioctl.h>  // TIOCGWINSZ
#include <termios.h>    // raw mode
#include <unistd.h>

#include <atomic>
#include <cerrno>  // program_invocation_short_name: the name in the window message

#include "platform/least_window.h"
#include "platform/posix/terminal_io.h"

namespace posix {
namespace {

// The renderer never draws line 25: the terminal's clear blanks it with the rest.
constexpr platform::WindowSize kLeastWindow = platform::LeastWindow(false);

// Written before the signal handlers are installed, or atomic.
termios userModes{};
termios rawModes{};
std::atomic<int> windowColumns{0};
std::atomic<int> windowLines{0};
std::atomic<bool> messageShown{false};

termios RawModes(termios modes) {
  // Enter arrives as 13, Ctrl-S and Ctrl-Q as characters, every byte with all eight bits.
  modes.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  // The console places every byte itself.
  modes.c_oflag &= ~OPOST;
  modes.c_cflag = (modes.c_cflag & ~CSIZE) | CS8;
  // Key by key, no echo; Ctrl-V and Ctrl-O arrive as characters.
  modes.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  // Only the quit key signals, and it is Ctrl-\ whatever the user's stty made it: it is
  // the break key. Ctrl-C and Ctrl-Z arrive as characters. NOFLSH: the break does not
  // flush the queues by itself (the console discards typed-ahead keys, and output is
  // never cut inside a sequence).
  modes.c_lflag |= ISIG | NOFLSH;
  modes.c_cc[VQUIT] = 0x1c;
  modes.c_cc[VINTR] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

platform::WindowSize WindowSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = winsize{};
  return {size.ws_col, size.ws_row};
}

// Cold: kept out of the way of every write's own path.
[[gnu::cold]] void ShowWindowMessage(platform::WindowSize window) {
  static platform::WindowSize shown{-1, -1};
  if (messageShown && shown.columns == window.columns && shown.lines == window.lines) return;
  std::string text = "\x18\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
  text += program_invocation_short_name;
  text += ": the window is " + platform::TooSmallText(window, kLeastWindow);
  WriteAll(text);
  shown = window;
  messageShown = true;
}

}  // namespace

bool SaveUserModes() {
  if (tcgetattr(STDIN_FILENO, &userModes) != 0) return false;
  rawModes = RawModes(userModes);
  return true;
}

bool SetRawModes(int when) { return tcsetattr(STDIN_FILENO, when, &rawModes) == 0; }

void SetUserModes() { tcsetattr(STDIN_FILENO, TCSANOW, &userModes); }

void NoteWindowSize() {
  const platform::WindowSize window = WindowSize();
  windowColumns = window.columns;
  windowLines = window.lines;
}

int NotedWindowLines() { return windowLines; }

std::string WindowProblemAtStart() {
  const platform::WindowSize window{windowColumns, windowLines};
  if (platform::ShowsTheScreen(window, kLeastWindow)) return {};
  return "the terminal is " + platform::TooSmallText(window, kLeastWindow);
}

bool WindowShowsTheScreen() {
  const platform::WindowSize window{windowColumns, windowLines};
  if (!platform::ShowsTheScreen(window, kLeastWindow)) {
    ShowWindowMessage(window);
    return false;
  }
  if (messageShown.load(std::memory_order_relaxed)) messageShown = false;
  return true;
}

bool WindowMessageShown() { return messageShown; }

}  // namespace posix
