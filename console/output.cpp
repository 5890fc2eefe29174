#include "console/output.h"

#include "console/fatal.h"
#include "console/terminal.h"
#include "console/tone.h"
#include "dialogue/texts/texts.h"

namespace {

Console& State() {
  static Console console;
  return console;
}

// Hands what the operation changed to the terminal: one write, then the bells.
void Flush() {
  Console& console = State();
  Screen& screen = console.screen;
  if (console.renderer.codePage == nullptr) {
    console.renderer.codePage = &CodePageFor(kTextCodePage);
    console.renderer.utf8 = term::Utf8();
  }
  std::string bytes = Render(console.renderer, screen, console.cursorShown);
  if (!bytes.empty()) term::Write(bytes);
  for (; screen.bells > 0; --screen.bells) QueueTone();
  // With a scroll pending the full row stays in view; its last cell is a blank.
  int column = screen.scrollPending ? kColumns : screen.column;
  term::NoteCursor(screen.line, column);
}

}  // namespace

Console& TheConsole() { return State(); }

void ResetConsole() { State() = Console{}; }

void BeginRun() {
  CheckBreak();
  SilenceTones();
}

void ClearScreen() {
  ScreenClear(State().screen);
  Flush();
}

void WriteText(std::string_view text) {
  ScreenWrite(State().screen, text);
  Flush();
}

void PrintText(std::string_view text) {
  CheckBreak();
  Screen& screen = State().screen;
  if (NeedsNewLine(screen, text.size())) ScreenWrite(screen, "\r");
  ScreenWrite(screen, text);
  Flush();
}

void EndLine() { WriteText("\r"); }

void SetColours(int foreground, int background) {
  if (!ScreenSetColours(State().screen, foreground, background)) {
    FatalError(kErrorIllegalCall, kAtColourSet);
  }
}

void Beep() { QueueTone(); }

void ShowCursor(bool shown) {
  State().cursorShown = shown;
  Flush();
}

void RepaintIfResized() {
  if (!term::TakeResize()) return;
  Console& console = State();
  if (!console.renderer.known) return;
  term::Write(Repaint(console.renderer, console.screen, console.cursorShown));
}

void SettlePendingScroll() {
  if (!State().screen.scrollPending) return;
  ScreenSettle(State().screen);
  Flush();
}
