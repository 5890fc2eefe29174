#include "console/console.h"

#include "codepage/codepage.h"
#include "console/display.h"
#include "console/input.h"
#include "console/keyboard.h"
#include "platform/console_device.h"
#include "platform/tone.h"

std::string StartConsole(int codePage) { return platform::Start(CodePageFor(codePage)); }

void ResetConsole() {
  platform::WaitForTones();
  ResetDisplay();
  ResetKeyboard();
  ResetInput();
}
