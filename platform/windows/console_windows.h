#pragma once
// What the Windows terminal's own test reaches behind the seam: the console's event
// handler, which no key and no Wine event produces for the break and the close, and the
// size rule. Included only by terminal_windows.cpp and its test.
#include <windows.h>

#include <string>

namespace term::windows {

/// The handler given to SetConsoleCtrlHandler.
BOOL WINAPI OnConsoleEvent(DWORD event);

/// How the handler ends the process after a close, a logoff or a shutdown.
void SetEndProcess(void (*end)(UINT status));

/// Empty when a window of this size holds the 80x25 screen; otherwise the one-line reason.
std::string SizeProblem(int columns, int lines);

}  // namespace term::windows
