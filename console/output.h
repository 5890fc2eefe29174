#pragma once
// Screen output: the operations the dialogue, line input and the report print with.
// Each operation changes the model and hands what changed to the terminal in one write.
#include <chrono>
#include <deque>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "console/renderer.h"
#include "console/screen.h"

/// The console layer's state for the run.
struct Console {
  Screen screen;
  Renderer renderer;
  bool cursorShown = false;  // only while line input waits
  // The keyboard queue and the bytes not yet decoded into keys.
  std::deque<Key> keys;
  std::string pendingBytes;
  std::chrono::steady_clock::time_point pendingSince{};
  // The input line of the latest line input and the item readers' position.
  std::string inputLine;
  size_t readPosition = 0;
};

Console& TheConsole();
/// A fresh console state (the tests start each case with one).
void ResetConsole();

/// CheckBreak, then silences a tone that may still sound; changes nothing on the screen.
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
/// Makes a pending scroll now, so that the output position is a fresh line 24.
void SettlePendingScroll();
