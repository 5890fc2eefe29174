#include "console/input.h"

#include "console/fatal.h"
#include "console/keyboard.h"
#include "console/lineedit.h"
#include "console/lineread.h"
#include "console/output.h"

void InputLine(std::string_view prompt, bool questionMark, bool stayOnLine) {
  WriteText(prompt);
  if (questionMark) WriteText("? ");
  LineEditor editor;
  ShowCursor(true);
  for (;;) {
    CheckBreak();
    if (!KeyWaiting()) {
      WaitForKey(true);
      continue;
    }
    if (Feed(editor, TakeKey()) == EditResult::kDone) break;
  }
  Console& console = TheConsole();
  console.inputLine = std::move(editor.text);
  console.readPosition = 0;
  ShowCursor(false);
  if (!stayOnLine) EndLine();
}

long double TakeNumber() {
  Console& console = TheConsole();
  return ReadNumber(console.inputLine, console.readPosition);
}

std::string TakeText() {
  Console& console = TheConsole();
  return ReadText(console.inputLine, console.readPosition);
}

long double InputNumber(std::string_view prompt, bool questionMark, bool stayOnLine) {
  InputLine(prompt, questionMark, stayOnLine);
  return TakeNumber();
}

std::string InputText(std::string_view prompt, bool questionMark, bool stayOnLine) {
  InputLine(prompt, questionMark, stayOnLine);
  return TakeText();
}

std::string PollKey() {
  if (!KeyWaiting()) return "";
  CheckBreak();
  Key key = TakeKey();
  if (key.ch != 0) return std::string(1, static_cast<char>(key.ch));
  return std::string{'\0', static_cast<char>(key.scan)};
}

void WaitForPoll() { WaitForKey(false); }
