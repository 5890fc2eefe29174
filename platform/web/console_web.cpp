#include "platform/console_device.h"

// The console in the web page: each update rendered as escape sequences (platform/vt) and
// handed to the page's terminal widget as the write returns, and each key press or paste
// that the page hands over decoded as one piece (console_web.js keeps the pieces and the
// break). The program's one thread sleeps through Asyncify wherever it waits. Besides the
// renderer's output, this file sends only the start and end sequences (vt/sequences.cpp).
// The screen stays as it is at the end; the page then says that the program has ended.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/vt/key_reader.h"
#include "platform/vt/renderer.h"
#include "platform/vt/sequences.h"

extern "C" {
// console_web.js.
void web_write(const char* bytes, std::size_t length);
int web_piece_size();               // the oldest piece's bytes; -1 when none waits
void web_take_piece(char* bytes);   // copies the oldest piece out and drops it
void web_discard_input();
int web_break_pending();
int web_take_break();
void web_wait_input(int wakeOnBreak);  // sleeps until a piece, or with wakeOnBreak a break
void web_end(int status);              // sleeps for good
}

namespace platform {
namespace {

struct WebConsole {
  vt::Capabilities terminal;
  vt::Renderer renderer;
  vt::KeyReader reader;
};

WebConsole& State() {
  static WebConsole console;
  return console;
}

// The widget takes UTF-8 and draws every glyph of the code page, but no blinking text: the
// console sets the highlight apart otherwise.
vt::Capabilities WidgetCapabilities() {
  vt::Capabilities terminal;
  terminal.utf8 = true;
  terminal.blinks = false;
  return terminal;
}

void WriteBytes(std::string_view bytes) { web_write(bytes.data(), bytes.size()); }

// A key press or a paste comes whole: what it holds is decoded as it stands, so an Esc
// typed on its own is the Esc key however soon another key follows it.
void TakePieces(WebConsole& console) {
  std::string piece;
  for (int size = web_piece_size(); size >= 0; size = web_piece_size()) {
    piece.resize(static_cast<size_t>(size));
    web_take_piece(piece.data());
    vt::AddWholePiece(console.reader, piece);
  }
}

}  // namespace

// The widget keeps its 80 columns and 25 lines whatever the window (only its font scales):
// it is always at least the least window (platform/least_window.h), and nothing resizes it.
std::string Start(const CodePage& page) {
  WebConsole& console = State();
  console = WebConsole{};
  console.terminal = WidgetCapabilities();
  console.renderer.codePage = &page;
  console.renderer.terminal = console.terminal;
  console.reader.page = &page;
  console.reader.terminal = console.terminal;
  WriteBytes(vt::StartSequence(console.terminal).View());
  return {};
}

void Draw(const ScreenUpdate& update) {
  const std::string_view bytes = vt::Render(State().renderer, update);
  if (!bytes.empty()) WriteBytes(bytes);
}

// The page never closes the keyboard: the page is closed, not the program.
Input NextInput(bool wait, bool wakeOnBreak) {
  WebConsole& console = State();
  for (;;) {
    TakePieces(console);
    if (!console.reader.keys.empty()) {
      const Key key = console.reader.keys.front();
      console.reader.keys.pop_front();
      return {InputEvent::kKey, key};
    }
    if (!wait) return {};
    if (wakeOnBreak && web_break_pending() != 0) return {InputEvent::kBreak, {}};
    web_wait_input(wakeOnBreak ? 1 : 0);
  }
}

void DiscardInput() {
  web_discard_input();
  vt::DiscardKeys(State().reader);
}

bool BreakPending() { return web_break_pending() != 0; }

bool TakeBreak() { return web_take_break() != 0; }

// Nothing ends the program from outside, so only the program's own end gives it back.
void Restore(int line, int column) {
  WriteBytes(vt::EndSequence(State().terminal, line, column).View());
}

// The page is told and the program's thread sleeps for good: the screen stays as it is.
[[noreturn]] void Exit(int status) {
  for (;;) web_end(status);
}

}  // namespace platform
