#include "console/display.h"

#include <string_view>

#include "console/renderer.h"
#include "console/terminal.h"
#include "console/tone.h"

namespace {

struct Display {
  Screen screen;
  Renderer renderer;
  bool cursorShown = false;  // only while line input waits
};

Display& State() {
  static Display display;
  return display;
}

// With a scroll pending the full row stays in view: an end from outside leaves the
// cursor on the line below it, as the scroll would have.
void NoteOutputPosition(const Screen& screen) {
  if (screen.scrollPending) {
    term::NoteCursor(kLines, 1);
  } else {
    term::NoteCursor(screen.line, screen.column);
  }
}

// Hands what the operation changed to the terminal: one write, then the bells. After a
// resize or a retake nothing shown is trusted: the whole screen is drawn again.
void Flush() {
  Display& display = State();
  Screen& screen = display.screen;
  const std::string_view bytes = term::TakeResize()
                                     ? Repaint(display.renderer, screen, display.cursorShown)
                                     : Render(display.renderer, screen, display.cursorShown);
  if (!bytes.empty()) term::Write(bytes);
  for (; screen.bells > 0; --screen.bells) QueueTone();
  NoteOutputPosition(screen);
}

// Most operations of a listing: a text within the line, drawn from its own cells alone.
bool WriteInLine(Display& display, std::string_view text) {
  Screen& screen = display.screen;
  const int line = screen.line;
  const int from = screen.column;
  if (display.cursorShown || !RendersInLine(display.renderer) ||
      !ScreenWriteInLine(screen, text)) {
    return false;
  }
  const std::string_view bytes = term::TakeResize()
                                     ? Repaint(display.renderer, screen, false)
                                     : RenderInLine(display.renderer, screen, line, from, text);
  if (!bytes.empty()) term::Write(bytes);
  NoteOutputPosition(screen);
  return true;
}

}  // namespace

void StartDisplay(const CodePage& page, bool utf8, const TerminalCharset* charset,
                  bool blinks) {
  State().renderer.codePage = &page;
  State().renderer.utf8 = utf8;
  State().renderer.charset = charset;
  State().renderer.blinks = blinks;
}

void ResetDisplay() { State() = Display{}; }

const Screen& DisplayedScreen() { return State().screen; }

bool CursorShown() { return State().cursorShown; }

void DisplayClear() {
  ScreenClear(State().screen);
  Flush();
}

void DisplayWrite(std::string_view text) {
  if (WriteInLine(State(), text)) return;
  ScreenWrite(State().screen, text);
  Flush();
}

void DisplayWriteOnNewLine(std::string_view text) {
  ScreenWrite(State().screen, "\r");
  ScreenWrite(State().screen, text);
  Flush();
}

bool DisplaySetColours(int foreground, int background) {
  return ScreenSetColours(State().screen, foreground, background);
}

void DisplayShowCursor(bool shown) {
  State().cursorShown = shown;
  Flush();
}

void DisplaySettle() {
  if (!State().screen.scrollPending) return;
  ScreenSettle(State().screen);
  Flush();
}

void DisplayRepaint() {
  Display& display = State();
  if (!display.renderer.known) return;
  term::Write(Repaint(display.renderer, display.screen, display.cursorShown));
}

DisplayPosition DisplayEndPosition() {
  const Display& display = State();
  if (!display.renderer.known) return {};
  return {display.screen.line, display.screen.column};
}
