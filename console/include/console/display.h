#pragma once
// The display: the console's screen model and what the platform shows of it. Each
// operation changes the model and hands what changed to the platform in one call.
#include <string_view>

#include "console/screen.h"

const Screen& DisplayedScreen();

void DisplayClear();
/// The core writer: no line-fit rule, no break check.
void DisplayWrite(std::string_view text);
/// A line end, then the text, as one operation.
void DisplayWriteOnNewLine(std::string_view text);
/// The colour rule; false, with nothing changed, when a colour is out of range.
bool DisplaySetColours(int foreground, int background);
/// Shows or hides the cursor at the output position.
void DisplayShowCursor(bool shown);
/// Makes a pending scroll now, so that the output position is a fresh line 24.
void DisplaySettle();
/// The last chance to draw before the end: the platform draws once more what a resize cut
/// short.
void DisplayFinish();

struct DisplayPosition {
  int line = 0;  // 0: nothing was drawn, the cursor stays where the terminal has it
  int column = 1;
};
/// Where the cursor goes when the program ends.
DisplayPosition DisplayEndPosition();
