#include "platform/posix/terminal_modes.h"

#include <sys/ioctl.h>  // TIOCGWINSZ
#include <termios.h>    // raw mode
#include <unistd.h>

#include <atomic>
#include <cerrno>  // program_invocation_short_name: the name in the window message

#include "platform/posix/terminal_io.h"

namespace posix {
namespace {

// The screen's 80 columns and the 24 lines of its print window: line 25 is only ever
// blank, laid by the terminal's own clear with the rest, so a window without it loses
// nothing the program shows.
constexpr int kLeastColumns = 80;
constexpr int kLeastLines = 24;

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

winsize WindowSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = winsize{};
  return size;
}

// A terminal that does not know its size (0x0) is taken at its word.
bool ShowsTheScreen(int columns, int lines) {
  return (columns == 0 && lines == 0) || (columns >= kLeastColumns && lines >= kLeastLines);
}

std::string SizeText(int columns, int lines) {
  return std::to_string(columns) + "x" + std::to_string(lines) + "; it must be at least " +
         std::to_string(kLeastColumns) + "x" + std::to_string(kLeastLines);
}

// Cold: kept out of the way of every write's own path.
[[gnu::cold]] void ShowWindowMessage(int columns, int lines) {
  static int shownColumns = -1;
  static int shownLines = -1;
  if (messageShown && shownColumns == columns && shownLines == lines) return;
  std::string text = "\x18\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
  text += program_invocation_short_name;
  text += ": the window is " + SizeText(columns, lines);
  WriteAll(text);
  shownColumns = columns;
  shownLines = lines;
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
  const winsize size = WindowSize();
  windowColumns = size.ws_col;
  windowLines = size.ws_row;
}

int NotedWindowLines() { return windowLines; }

std::string WindowProblemAtStart() {
  const winsize size = WindowSize();
  if (ShowsTheScreen(size.ws_col, size.ws_row)) return {};
  return "the terminal is " + SizeText(size.ws_col, size.ws_row);
}

bool WindowShowsTheScreen() {
  const int columns = windowColumns, lines = windowLines;
  if (!ShowsTheScreen(columns, lines)) {
    ShowWindowMessage(columns, lines);
    return false;
  }
  if (messageShown.load(std::memory_order_relaxed)) messageShown = false;
  return true;
}

bool WindowMessageShown() { return messageShown; }

}  // namespace posix
