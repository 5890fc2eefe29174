/*
 * Runs line input and key polling on top of the keyboard, the line editor and the display.
 * InputLine feeds keys to an editor until Enter, then keeps the text in a shared state. TakeNumber
 * and TakeText read that state item by item, each going on where the last one stopped. A closed
 * keyboard ends the program here, so callers never see it.
 */
#include "console/input.h"

#include "console/display.h"
#include "console/ending.h"
#include "console/keyboard.h"
#include "console/lineedit.h"
#include "console/lineread.h"
#include "console/output.h"

namespace {

// The input line of the latest line input and the item readers' position in it.
struct InputState {
  std::string line;
  size_t readPosition = 0;
};

InputState& State() {
  static InputState input;
  return input;
}

// The next key of the line; the break and the end of input end the program.
platform::Key NextLineKey() {
  for (;;) {
    // A break wakes the wait below without giving a key; the next turn then finds it here and ends
    // the program.
    CheckBreak();
    switch (WaitKeyboard(true)) {
      case KeyboardEvent::kKey:
        return TakeKey();
      case KeyboardEvent::kClosed:
        EndProgram();
      case KeyboardEvent::kBreak:
      case KeyboardEvent::kNone:
        break;
    }
  }
}

}  // namespace

void InputLine(std::string_view prompt, bool questionMark, bool stayOnLine) {
  WriteText(prompt);
  if (questionMark) WriteText("? ");
  LineEditor editor;
  DisplayShowCursor(true);
  while (Feed(editor, NextLineKey()) == EditResult::kMore) {
  }
  // The new state also puts the read position back to 0, so the item readers start at the new
  // line's first item.
  State() = InputState{std::move(editor.text), 0};
  DisplayShowCursor(false);
  if (!stayOnLine) EndLine();
}

long double TakeNumber() { return ReadNumber(State().line, State().readPosition); }

std::string TakeText() { return ReadText(State().line, State().readPosition); }

long double InputNumber(std::string_view prompt, bool questionMark, bool stayOnLine) {
  InputLine(prompt, questionMark, stayOnLine);
  return TakeNumber();
}

std::string InputText(std::string_view prompt, bool questionMark, bool stayOnLine) {
  InputLine(prompt, questionMark, stayOnLine);
  return TakeText();
}

std::string PollKey() {
  const KeyboardEvent event = CheckKeyboard();
  if (event == KeyboardEvent::kClosed) EndProgram();
  if (event != KeyboardEvent::kKey) return "";
  // Reached only when a key waits: a poll without one returns empty before any break check.
  CheckBreak();
  const platform::Key key = TakeKey();
  if (key.ch != 0) return std::string(1, static_cast<char>(key.ch));
  return std::string{'\0', static_cast<char>(key.scan)};
}

void WaitForPoll() {
  // With false, a break does not end this wait.
  if (WaitKeyboard(false) == KeyboardEvent::kClosed) EndProgram();
}

const std::string& CurrentInputLine() { return State().line; }

void ResetInput() { State() = InputState{}; }
