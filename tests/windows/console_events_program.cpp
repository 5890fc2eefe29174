// Takes the console, draws on it with the cursor shown, then receives the close event as
// the console sends it when its window is closed, and tells whether the console came
// back as it was found. The tmux test reads the verdict from the pane.
#include <windows.h>

#include <array>
#include <cstdio>
#include <string>

#include "codepage/codepage.h"
#include "platform/console_device.h"
#include "platform/windows/console_windows.h"

namespace {

HANDLE input, output;
DWORD inputModeBefore, outputModeBefore;
CONSOLE_SCREEN_BUFFER_INFO before;

void Say(const std::string& text) {
  DWORD written;
  WriteConsoleA(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Writes the text on the line from column 1 into the cells, blinking or not.
void Put(platform::Rows& rows, int line, const std::string& text, bool blink) {
  platform::Row& row = rows.Line(line);
  for (size_t i = 0; i < text.size(); ++i) {
    row[i] = platform::Cell{static_cast<uint8_t>(text[i]), 7, 0, blink, false};
  }
}

void Verdict(UINT status) {
  DWORD inputMode = 0, outputMode = 0;
  GetConsoleMode(input, &inputMode);
  GetConsoleMode(output, &outputMode);
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(output, &cursor);
  CONSOLE_SCREEN_BUFFER_INFO after{};
  GetConsoleScreenBufferInfo(output, &after);
  const int line = after.dwCursorPosition.Y - after.srWindow.Top + 1;
  const int column = after.dwCursorPosition.X - after.srWindow.Left + 1;
  std::string verdict = "after close:";
  verdict += inputMode == inputModeBefore ? " input-mode-restored" : " input-mode-NOT-restored";
  verdict += outputMode == outputModeBefore ? " output-mode-restored" : " output-mode-NOT-restored";
  verdict += cursor.bVisible ? " cursor-shown" : " cursor-HIDDEN";
  verdict += after.wAttributes == before.wAttributes ? " attributes-restored"
                                                     : " attributes-NOT-restored";
  verdict += " at " + std::to_string(line) + "," + std::to_string(column);
  Say(verdict + "\r\n");
  ExitProcess(status);
}

}  // namespace

int main() {
  input = GetStdHandle(STD_INPUT_HANDLE);
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  GetConsoleMode(input, &inputModeBefore);
  GetConsoleMode(output, &outputModeBefore);
  GetConsoleScreenBufferInfo(output, &before);
  const std::string why = platform::Start(CodePageFor(437));
  if (!why.empty()) {
    std::printf("start: %s\n", why.c_str());
    return 1;
  }
  DWORD rawMode = 0;
  GetConsoleMode(input, &rawMode);
  static platform::Rows rows;
  Put(rows, 1, "lit plain", false);
  Put(rows, 1, "lit", true);
  Put(rows, 4, (rawMode & ENABLE_PROCESSED_INPUT) ? "cooked" : "raw", false);
  static std::array<platform::Span, platform::kLines> everyColumn;
  everyColumn.fill(platform::Span{1, platform::kColumns});
  platform::ScreenUpdate update;  // a clear: every line changed
  update.rows = &rows;
  update.changedLines = (1u << platform::kLines) - 1;
  update.changedSpans = everyColumn.data();
  update.cursorLine = 3;
  update.cursorColumn = 7;
  update.cursorShown = true;
  platform::Draw(update);
  // Where an end from outside leaves the cursor: the output position of the last update.
  platform::ScreenUpdate moved;
  moved.rows = &rows;
  moved.cursorLine = 6;
  moved.cursorColumn = 1;
  moved.cursorShown = true;
  platform::Draw(moved);
  windows::SetEndProcess(Verdict);
  windows::OnConsoleEvent(CTRL_CLOSE_EVENT);
  Say("the close event returned\r\n");
  return 3;
}
