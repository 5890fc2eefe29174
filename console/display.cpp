#include "console/display.h"

#include <string_view>

#include "platform/console_device.h"
#include "platform/tone.h"

namespace {

struct Display {
  Screen screen;
  bool cursorShown = false;  // only while line input waits
  bool drawn = false;        // the platform has drawn the screen
};

Display& State() {
  static Display display;
  return display;
}

platform::ScreenUpdate UpdateOf(const Display& display) {
  return UpdateOf(display.screen, display.cursorShown);
}

// Hands what the operation changed to the platform in one call, then sounds the bells.
void Draw(Display& display, const platform::ScreenUpdate& update) {
  platform::Draw(update);
  display.drawn = true;
  ClearChanges(display.screen);
  for (; display.screen.bells > 0; --display.screen.bells) platform::QueueTone();
}

void Flush() {
  Display& display = State();
  Draw(display, UpdateOf(display));
}

// Most operations of a listing: a text within the line, stored without noting its cells,
// which the platform draws from the text itself.
bool WriteInLine(Display& display, std::string_view text) {
  Screen& screen = display.screen;
  const int line = screen.line;
  const int from = screen.column;
  if (display.cursorShown || !display.drawn || !ScreenWriteInLine(screen, text)) return false;
  platform::ScreenUpdate update = UpdateOf(display);
  update.text = text;
  update.textLine = line;
  update.textFrom = from;
  Draw(display, update);
  return true;
}

}  // namespace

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

void DisplayFinish() {
  if (State().drawn) Flush();
}

DisplayPosition DisplayEndPosition() {
  const Display& display = State();
  if (!display.drawn) return {};
  return {display.screen.line, display.screen.column};
}
