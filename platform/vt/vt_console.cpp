#include "platform/console_device.h"

// The console on a terminal emulator: each update rendered as escape sequences and handed
// to the terminal in one piece, the terminal's bytes decoded into keys. Underneath, the
// platform's own terminal (tty.h).

#include "platform/vt/charset.h"
#include "platform/vt/key_reader.h"
#include "platform/vt/renderer.h"
#include "platform/vt/tty.h"

namespace platform {
namespace {

constexpr int kGreekCodePage = 737;

struct TerminalConsole {
  vt::Renderer renderer;
  vt::KeyReader reader;
  vt::TerminalCharset charset;  // where the terminal does not take UTF-8
  bool closed = false;
};

TerminalConsole& State() {
  static TerminalConsole console;
  return console;
}

// With a scroll pending the full row stays in view: an end from outside leaves the
// cursor on the line below it, as the scroll would have.
void NoteOutputPosition(const ScreenUpdate& update) {
  if (update.scrollPending) {
    vt::tty::NoteCursor(kLines, 1);
  } else {
    vt::tty::NoteCursor(update.cursorLine, update.cursorColumn);
  }
}

void ReadTerminal(TerminalConsole& console) {
  const std::string bytes = vt::tty::ReadInput();
  if (bytes.empty()) {
    console.closed = true;
    return;
  }
  vt::AddBytes(console.reader, bytes, vt::Clock::now());
}

// Takes what the terminal holds without waiting.
void Poll(TerminalConsole& console) {
  if (console.reader.keys.empty() && !console.closed &&
      vt::tty::WaitInput(0, false) == vt::tty::Wake::kInput) {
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

// Why the program cannot start in the locale's character set, with the remedy.
std::string CannotShow(const char* what) {
  return "the locale's character set " + vt::tty::Charset() + " cannot show " + what +
         "; use a UTF-8 locale, for example LANG=C.UTF-8";
}

// After a resize or a retake nothing shown is trusted: the whole screen is drawn again.
std::string_view Rendered(TerminalConsole& console, const ScreenUpdate& update) {
  if (!vt::tty::TakeResize()) return vt::Render(console.renderer, update);
  ScreenUpdate redrawn = update;
  redrawn.redraw = true;
  return vt::Render(console.renderer, redrawn);
}

}  // namespace

std::string Start(const CodePage& page) {
  TerminalConsole& console = State();
  console = TerminalConsole{};
  const bool utf8 = vt::tty::Utf8();
  const vt::TerminalCharset* charset = nullptr;
  if (!utf8) {
    console.charset = vt::CharsetFor(page, vt::tty::Encode, vt::tty::DecodeByte);
    // The Greek texts are the program; shown as '?' they would say nothing.
    if (page.number == kGreekCodePage && !vt::ShowsGreek(console.charset, page)) {
      return CannotShow("Greek letters");
    }
    if (!vt::ShowsAscii(console.charset, page)) return CannotShow("ASCII");
    charset = &console.charset;
  }
  std::string why = vt::tty::Start();
  if (!why.empty()) return why;
  vt::Capabilities terminal;
  terminal.utf8 = utf8;
  terminal.charset = charset;
  terminal.blinks = vt::tty::Blinks();
  console.renderer.codePage = &page;
  console.renderer.terminal = terminal;
  console.reader.page = &page;
  console.reader.terminal = terminal;
  return {};
}

void Draw(const ScreenUpdate& update) {
  TerminalConsole& console = State();
  const std::string_view bytes = Rendered(console, update);
  if (!bytes.empty()) vt::tty::Write(bytes);
  NoteOutputPosition(update);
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
    switch (vt::tty::WaitInput(quietTimeLeft, wakeOnBreak)) {
      case vt::tty::Wake::kInput:
        ReadTerminal(console);
        break;
      case vt::tty::Wake::kTimeout:
        vt::FinishPending(console.reader);
        break;
      case vt::tty::Wake::kSignal:
        if (vt::tty::TakeResize()) return {InputEvent::kResize, {}};
        if (wakeOnBreak && vt::tty::BreakPending()) return {InputEvent::kBreak, {}};
        break;
      case vt::tty::Wake::kClosed:
        console.closed = true;
        break;
    }
  }
  return Queued(console);
}

void DiscardInput() {
  vt::tty::DiscardInput();
  vt::DiscardKeys(State().reader);
}

bool BreakPending() { return vt::tty::BreakPending(); }

bool TakeBreak() { return vt::tty::TakeBreak(); }

void Restore(int line, int column) { vt::tty::Restore(line, column); }

void Exit(int status) { vt::tty::Exit(status); }

}  // namespace platform
