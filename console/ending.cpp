#include "console/ending.h"

#include <string>

#include "console/display.h"
#include "console/keyboard.h"
#include "console/numbers.h"
#include "console/terminal.h"
#include "console/tone.h"

void FatalError(int error, int location) {
  WaitForTones();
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
  if (!term::TakeBreak()) return;
  DiscardKeys();
  EndProgram();
}

void EndProgram() {
  WaitForTones();
  DisplaySettle();
  // A resize met at the very end cut the last output short: it is drawn once more.
  if (term::TakeResize()) DisplayRepaint();
  const DisplayPosition end = DisplayEndPosition();
  term::Restore(end.line, end.column);
  term::Exit(0);
}
