// Takes the console, draws on it with the cursor shown, then receives the close event as
// the console sends it when its window is closed, and tells whether the console came
// back as it was found. The tmux test reads the verdict from the pane.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/vt/tty.h"
#include "platform/windows/console_windows.h"

namespace {

HANDLE input, output;
DWORD inputModeBefore, outputModeBefore;
CONSOLE_SCREEN_BUFFER_INFO before;

void Say(const std::string& text) {
  DWORD written;
  WriteConsoleA(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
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
  const std::string why = term::Start();
  if (!why.empty()) {
    std::printf("start: %s\n", why.c_str());
    return 1;
  }
  DWORD rawMode = 0;
  GetConsoleMode(input, &rawMode);
  term::Write("\x1b[0;37;40m\x1b[2J\x1b[H\x1b[5mlit\x1b[25m plain\x1b[3;7H\x1b[?25h");
  term::Write("\x1b[4H" + std::string((rawMode & ENABLE_PROCESSED_INPUT) ? "cooked" : "raw"));
  term::Write("\x1b[5m");  // the pen still blinking when the window closes
  term::NoteCursor(6, 1);
  term::windows::SetEndProcess(Verdict);
  term::windows::OnConsoleEvent(CTRL_CLOSE_EVENT);
  Say("the close event returned\r\n");
  return 3;
}
