/*
 * Brings every ending through EndProgram, which finishes the tones and the drawing before it gives
 * the terminal back.
 */
#include "console/ending.h"

#include <string>

#include "console/display.h"
#include "console/keyboard.h"
#include "console/numbers.h"
#include "errors/errors.h"
#include "platform/console_device.h"
#include "platform/tone.h"

void FatalError(int error, int location) {
  // A break raised as an error prints no report; EndProgram follows in case CheckBreak finds none
  // pending.
  if (error == kErrorBreak) {
    CheckBreak();
    EndProgram();
  }
  platform::WaitForTones();
  DisplaySetColours(7, 0);
  // The report is one write: a fresh row, the error and the call site.
  std::string report = "\r";
  report += "Error";
  report += *FormatReal(error);
  report += " at pgm-ctr:";
  report += *FormatReal(location);
  DisplayWrite(report);
  EndProgram();
}

void CheckBreak() {
  if (!platform::TakeBreak()) return;
  DiscardKeys();
  EndProgram();
}

void EndProgram() {
  platform::WaitForTones();
  // Settling comes before the position is read, since a pending scroll would still move it.
  DisplaySettle();
  DisplayFinish();
  const DisplayPosition end = DisplayEndPosition();
  platform::Restore(end.line, end.column);
  platform::Exit(0);
}
