#pragma once
// Screen output: the operations the dialogue, line input and the report print with.
// Each operation changes the model and hands what changed to the terminal in one write.
#include <string_view>

#include "console/renderer.h"
#include "console/screen.h"

struct Console {
  Screen screen;
  Renderer renderer;
  bool cursorShown = false;  // only while line input waits
};

/// The console state of the run.
Console& TheConsole();

/// CheckBreak, then takes the terminal (already taken by main) and silences the tone.
void BeginRun();
void ClearScreen();
/// The core writer: no line-fit rule, no break check.
void WriteText(std::string_view text);
/// CheckBreak, the line-fit rule, then WriteText.
void PrintText(std::string_view text);
/// Column 1 of the next line, scrolling on line 24.
void EndLine();
/// The colour rule; out of range is fatal error 5.
void SetColours(int foreground, int background);
/// Queues one tone and returns at once.
void Beep();
/// Shows or hides the cursor at the output position.
void ShowCursor(bool shown);
/// Repaints the whole screen when the terminal was resized.
void RepaintIfResized();
