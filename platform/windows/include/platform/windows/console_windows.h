#pragma once
// What the Windows console's own test reaches behind the seam: the console's event
// handler, which no key and no Wine event produces for the break and the close, and the
// size rule. Included only by console_windows.cpp and its tests.
#include <windows.h>

#include <string>

namespace windows {

/// The handler given to SetConsoleCtrlHandler.
BOOL WINAPI OnConsoleEvent(DWORD event);

/// How the handler ends the process after a close, a logoff or a shutdown.
void SetEndProcess(void (*end)(UINT status));

/// Empty when a window of this size holds the 80x25 screen; otherwise the one-line reason.
std::string SizeProblem(int columns, int lines);

}  // namespace windows
