#pragma once
// What the tests reach behind the console's operations: each module's state made fresh,
// and whether line input shows the cursor. Included by the tests only (the include check
// holds the rest of the project to that); defined beside each module's state.

/// A fresh console, as before the start of a run: the tones waited out, then the display,
/// the keyboard and the input line made anew. The console is then started again.
void ResetConsole();

void ResetDisplay();
void ResetKeyboard();
void ResetInput();

/// True while line input shows the cursor.
bool CursorShown();
