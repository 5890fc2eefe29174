#include "platform/windows/window_hold.h"

#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kTitleNote[] = L" - press a key to close this window";
constexpr wchar_t kTitleAlone[] = L"Press a key to close this window";

bool OnlyProcessOfConsole() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

// A modifier alone, or the break key still held from the end, is no answer.
bool ClosesTheWindow(const KEY_EVENT_RECORD& key) {
  switch (key.wVirtualKeyCode) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LWIN: case VK_RWIN:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL: case VK_CANCEL:
      return false;
    default:
      return key.bKeyDown != FALSE;
  }
}

void WaitForKey(HANDLE input) {
  FlushConsoleInputBuffer(input);  // keys typed before the end do not count
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) return;
    if (record.EventType == KEY_EVENT && ClosesTheWindow(record.Event.KeyEvent)) return;
  }
}

// The title the window had, the program's path on Windows, and the note after it.
std::wstring HoldTitle() {
  wchar_t title[MAX_PATH] = L"";
  const DWORD length = GetConsoleTitleW(title, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return kTitleAlone;
  return std::wstring(title, length) + kTitleNote;
}

}  // namespace

void windows::HoldLonelyWindow() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!OnlyProcessOfConsole() || !GetConsoleMode(input, &mode)) return;
  SetConsoleTitleW(HoldTitle().c_str());
  // Every key an event, Ctrl-C too, and nothing echoed over the last screen.
  SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                                   ENABLE_ECHO_INPUT));
  WaitForKey(input);
  SetConsoleMode(input, mode);
}
