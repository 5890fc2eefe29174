/*
 * Tones still sounding are waited out before any state is renewed.
 */
#include "console/testing.h"

#include "platform/tone.h"

void ResetConsole() {
  platform::WaitForTones();
  ResetDisplay();
  ResetKeyboard();
  ResetInput();
}
