#include "platform/console_device.h"

// The console on a POSIX terminal: each update rendered as escape sequences (platform/vt)
// and handed to the terminal in one write, the terminal's bytes decoded into keys. Besides
// what the renderer and the start and end sequences send (their own files list them),
// this file sends only:
//   first start only, before the start sequence: what the window shows is pushed into
//   the scrollback, which the console's first clear (ESC[2J) would drop in some emulators
//   (not where that clear keeps the window itself: scrollback.h):
//     ESC 7 ESC[r ESC 8   the full window as scroll region, the cursor where it was
//     LF, once for each line of the window: the lines down to the cursor's scroll off
//   after a write cut short by a stop or a resize, before the next one:
//     CAN (0x18)     cancels the sequence it cut
// The window's message when it is too small is terminal_modes.cpp's, the bell the tone's.

#include <termios.h>  // TCSADRAIN
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/posix/blink.h"
#include "platform/posix/cursor_colour.h"
#include "platform/posix/locale_charset.h"
#include "platform/posix/scrollback.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal_io.h"
#include "platform/posix/terminal_modes.h"
#include "platform/posix/tone_posix.h"
#include "platform/vt/key_reader.h"
#include "platform/vt/renderer.h"
#include "platform/vt/sequences.h"

namespace platform {
namespace {

constexpr char kCancel = 0x18;

struct TerminalConsole {
  vt::Capabilities terminal;
  bool pushScrollback = true;  // the window pushed into the scrollback before the first clear
  vt::TerminalCharset charset;  // where the locale is not UTF-8
  vt::Renderer renderer;
  vt::KeyReader reader;
  ScreenState shown;  // the screen as the last update left it
  bool closed = false;
};

// Made before main, so that every operation's draw reaches it without a guard.
TerminalConsole theConsole;

TerminalConsole& State() { return theConsole; }

std::atomic<bool> cancelPending{false};  // a write was cut short inside its bytes

bool VariableSet(const char* variable) { return getenv(variable) != nullptr; }

// What the environment says of the terminal: the locale's character set, and the quirks
// that its TERM name tells.
std::string ChooseCapabilities(TerminalConsole& console, const CodePage& page) {
  vt::Capabilities& terminal = console.terminal;
  terminal = vt::Capabilities{};
  terminal.utf8 = posix::LocaleIsUtf8();
  if (!terminal.utf8) {
    console.charset = posix::LocaleTerminalCharset(page);
    std::string refusal = posix::CharsetRefusal(posix::LocaleCharset(), console.charset, page);
    if (!refusal.empty()) return refusal;
    terminal.charset = &console.charset;
  }
  const char* termName = getenv("TERM");
  const std::string_view term = termName != nullptr ? termName : "";
  terminal.blinks = posix::TerminalBlinks(term, VariableSet);
  console.pushScrollback = !posix::ClearKeepsTheWindow(term, VariableSet);
  terminal.linuxConsole = term == "linux";
  const posix::CursorColouring colouring = posix::CursorColouringFor(term, getenv("COLORFGBG"));
  terminal.cursorColour = colouring.colour;
  terminal.cursorIndexAtEnd = colouring.indexAtEnd;
  return {};
}

// With the whole window as scroll region, a line feed for each line of the window, from
// the cursor's line, scrolls off the lines down to the cursor's (the command line among
// them) and no blank line below it. Sent once, before the first clear.
std::string ScrollbackPush() {
  const int lines = posix::NotedWindowLines() > 0 ? posix::NotedWindowLines() : kLines;
  return "\x1b" "7\x1b[r\x1b" "8" + std::string(static_cast<size_t>(lines), '\n');
}

// Takes the terminal: raw mode, the signal handlers, the start sequence.
std::string TakeTerminal(const TerminalConsole& console) {
  const vt::Capabilities& terminal = console.terminal;
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    return "standard input and output must be a terminal";
  }
  posix::NoteWindowSize();
  if (std::string problem = posix::WindowProblemAtStart(); !problem.empty()) return problem;
  if (!posix::SaveUserModes()) {
    return std::string("cannot read the terminal modes: ") + strerror(errno);
  }
  posix::UseBellForTones(terminal.linuxConsole);
  posix::InstallSignalHandlers(terminal);
  // Without the terminal's own stop held off: started in the background, the program
  // stops here until it is brought to the foreground, as job control expects.
  posix::SignalsBlocked stopsHeld(posix::SignalSet({SIGTSTP, SIGCONT}));
  if (!posix::SetRawModes(TCSADRAIN)) {
    return std::string("cannot set the terminal modes: ") + strerror(errno);
  }
  posix::TakeHold();
  if (console.pushScrollback) posix::WriteAll(ScrollbackPush());
  posix::WriteAll(vt::StartSequence(terminal).View());
  return {};
}

// After a retake, before the program's next output; cold, as it is seldom sent.
[[gnu::cold]] void SendStartSequence(const vt::Capabilities& terminal) {
  posix::WriteAll(vt::StartSequence(terminal).View());
}

// A retake or a resize that came during a write: the repaint that follows draws everything.
bool WriteIsStale() { return posix::ResizePending() || !posix::Holding(); }

void Write(const TerminalConsole& console, std::string_view bytes) {
  std::lock_guard lock(posix::OutputMutex());
  // Given back: the screen is the shell's until the retake repaints it.
  if (!posix::Holding()) return;
  if (posix::TakeStartPending()) SendStartSequence(console.terminal);
  // What was drawn for the old size is stale: the repaint after the resize draws it all.
  if (posix::ResizePending()) return;
  if (!posix::WindowShowsTheScreen()) return;
  if (cancelPending.load(std::memory_order_relaxed) && cancelPending.exchange(false)) {
    posix::WriteAll(std::string_view(&kCancel, 1));
  }
  if (!posix::WriteUnlessCut(bytes, WriteIsStale)) cancelPending = true;
}

// With a scroll pending the full row stays in view: an end from outside leaves the
// cursor on the line below it, as the scroll would have.
void NoteOutputPosition(const ScreenUpdate& update) {
  if (update.scrollPending) {
    posix::NoteCursor(kLines, 1);
  } else {
    posix::NoteCursor(update.cursorLine, update.cursorColumn);
  }
}

// After a resize or a retake nothing shown is trusted: the whole screen is drawn again.
std::string_view Rendered(TerminalConsole& console, const ScreenUpdate& update) {
  if (!posix::TakeResize()) return vt::Render(console.renderer, update);
  return vt::Repaint(console.renderer, update);
}

// A resize met in a wait: the screen drawn anew as the last update left it, if any was.
void RepaintShown(TerminalConsole& console) {
  if (console.shown.rows == nullptr) return;
  const std::string_view bytes = vt::Repaint(console.renderer, Unchanged(console.shown));
  if (!bytes.empty()) Write(console, bytes);
}

enum class Wake {
  kInput,    // bytes are waiting
  kTimeout,  // the time ran out
  kSignal,   // a break or a resize arrived; nothing to read
  kClosed,   // end of input or a read error: the keyboard is gone
};

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool Woken(bool wakeOnBreak) {
  return (wakeOnBreak && posix::BreakPending()) || posix::ResizePending();
}

// Sleeps until input, a signal or the timeout (milliseconds, negative: none). With
// wakeOnBreak, a pending break wakes it at once; without it, the sleep goes on through a
// pending break (the menu ends only at the next key).
Wake WaitInput(int timeoutMs, bool wakeOnBreak) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The flags are tested with their signals blocked; ppoll unblocks them atomically, so a
  // signal that comes in between still wakes the wait.
  posix::SignalsBlocked wakersHeld(posix::WakingSignals());
  for (;;) {
    if (Woken(wakeOnBreak)) return Wake::kSignal;
    const int timeout = timeoutMs < 0 ? -1 : MillisecondsUntil(deadline);
    switch (posix::PollInput(timeout, &wakersHeld.original)) {
      case posix::Ready::kInput: return Wake::kInput;
      case posix::Ready::kTimeout: return Wake::kTimeout;
      case posix::Ready::kClosed: return Wake::kClosed;
      case posix::Ready::kInterrupted: break;
    }
  }
}

void ReadTerminal(TerminalConsole& console) {
  const std::string bytes = posix::ReadInput();
  if (bytes.empty()) {
    console.closed = true;
    return;
  }
  vt::AddBytes(console.reader, bytes, vt::Clock::now());
}

// Takes what the terminal holds without waiting.
void Poll(TerminalConsole& console) {
  if (console.reader.keys.empty() && !console.closed && WaitInput(0, false) == Wake::kInput) {
    ReadTerminal(console);
  }
  if (console.reader.keys.empty() && vt::QuietTimeLeftMs(console.reader, vt::Clock::now()) == 0) {
    vt::FinishPending(console.reader);
  }
}

Input Queued(TerminalConsole& console) {
  if (!console.reader.keys.empty()) {
    const Key key = console.reader.keys.front();
    console.reader.keys.pop_front();
    return {InputEvent::kKey, key};
  }
  return {console.closed ? InputEvent::kClosed : InputEvent::kNone, {}};
}

}  // namespace

std::string Start(const CodePage& page) {
  TerminalConsole& console = State();
  console = TerminalConsole{};
  if (std::string refusal = ChooseCapabilities(console, page); !refusal.empty()) return refusal;
  if (std::string why = TakeTerminal(console); !why.empty()) return why;
  console.renderer.codePage = &page;
  console.renderer.terminal = console.terminal;
  console.reader.page = &page;
  console.reader.terminal = console.terminal;
  return {};
}

void Draw(const ScreenUpdate& update) {
  TerminalConsole& console = State();
  const std::string_view bytes = Rendered(console, update);
  if (!bytes.empty()) Write(console, bytes);
  NoteOutputPosition(update);
  console.shown = StateAfter(update);
}

// A wait goes straight to the terminal's own wait, which returns at once when bytes are
// there: one wait and one read a key.
Input NextInput(bool wait, bool wakeOnBreak) {
  TerminalConsole& console = State();
  if (!wait) Poll(console);
  while (wait && console.reader.keys.empty() && !console.closed) {
    const int quietTimeLeft = vt::QuietTimeLeftMs(console.reader, vt::Clock::now());
    if (quietTimeLeft == 0) {
      vt::FinishPending(console.reader);
      continue;
    }
    switch (WaitInput(quietTimeLeft, wakeOnBreak)) {
      case Wake::kInput:
        ReadTerminal(console);
        break;
      case Wake::kTimeout:
        vt::FinishPending(console.reader);
        break;
      case Wake::kSignal:
        if (posix::TakeResize()) RepaintShown(console);
        if (wakeOnBreak && posix::BreakPending()) return {InputEvent::kBreak, {}};
        break;
      case Wake::kClosed:
        console.closed = true;
        break;
    }
  }
  return Queued(console);
}

void DiscardInput() {
  posix::DiscardInput();
  vt::DiscardKeys(State().reader);
}

bool BreakPending() { return posix::BreakPending(); }

bool TakeBreak() { return posix::TakeBreak(); }

void Restore(int line, int column) { posix::GiveBackForGood(line, column); }

[[noreturn]] void Exit(int status) { _exit(status); }

}  // namespace platform
