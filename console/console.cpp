#include "console/console.h"

#include "console/codepage.h"
#include "console/display.h"
#include "console/input.h"
#include "console/keyboard.h"
#include "console/terminal.h"
#include "console/tone.h"

std::string StartConsole(int codePage) {
  std::string why = term::Start();
  if (!why.empty()) return why;
  const CodePage& page = CodePageFor(codePage);
  StartDisplay(page, term::Utf8());
  StartKeyboard(page, term::Utf8());
  return {};
}

void ResetConsole() {
  WaitForTones();
  ResetDisplay();
  ResetKeyboard();
  ResetInput();
}
