#pragma once
// The display: the console's screen model and what the terminal shows of it. Each
// operation changes the model and hands what changed to the terminal in one write.
#include <string_view>

#include "console/charset.h"
#include "console/codepage.h"
#include "console/screen.h"

/// Shows the screen in this code page from now on; utf8: the terminal takes UTF-8,
/// otherwise the charset tells how the codes show; blinks: it shows blinking text (the
/// blink shows as a bright background where it does not).
void StartDisplay(const CodePage& page, bool utf8, const TerminalCharset* charset, bool blinks);
/// A fresh display, to be started again (the tests start each case with one).
void ResetDisplay();

const Screen& DisplayedScreen();
bool CursorShown();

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
/// Repaints the whole screen (after a resize), when anything has been drawn.
void DisplayRepaint();

struct DisplayPosition {
  int line = 0;  // 0: nothing was drawn, the cursor stays where the terminal has it
  int column = 1;
};
/// Where the cursor goes when the program ends.
DisplayPosition DisplayEndPosition();
