#include "console/terminal.h"

// The Windows console. The renderer's bytes are carried out on a grid of cells here and
// the changed cells written with WriteConsoleOutputW, the glyphs as UTF-16, so the
// console's code page never changes; the blink shows as the bright background. Keys come
// from ReadConsoleInputW with the console's own processing off, as key events with
// their scan codes. Ctrl-Break reaches the event handler, and only sets the break.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "console/terminal_cells.h"
#include "console/terminal_hold.h"
#include "console/terminal_keys.h"
#include "console/terminal_windows.h"

namespace {

constexpr int kLeastColumns = cells::kColumns;
constexpr int kLeastLines = cells::kLines;
constexpr DWORD kToneHertz = 800;
constexpr auto kToneLength = std::chrono::milliseconds(247);
constexpr char kCtrlCKey[] = "\x1b[=3;46k";  // a Ctrl-C that came as an event

struct ConsoleState {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD savedInputMode = 0;
  DWORD savedOutputMode = 0;
  CONSOLE_CURSOR_INFO savedCursor{25, TRUE};
  WORD savedAttributes = 7;
  COORD origin{0, 0};  // the window's top-left cell: line 1, column 1
  bool tooSmall = false;
  bool cursorShown = true;
  cells::CellConsole cells;
};

std::mutex writeMutex;  // guards the console state; the close event takes it too
ConsoleState console;

std::atomic<bool> taken{false};
std::atomic<bool> breakPending{false};
std::atomic<bool> resizePending{false};
std::atomic<int> cursorLine{0};  // 0: leave the cursor where it is
std::atomic<int> cursorColumn{1};
HANDLE wakeEvent = nullptr;  // set when the event handler adds to what the wait watches

std::mutex inputMutex;  // guards the translated keys: the event handler adds a Ctrl-C
std::string inputBytes;
keyevents::KeyEventReader keyReader;

void EndProcessNow(UINT status) { TerminateProcess(GetCurrentProcess(), status); }
void (*endProcess)(UINT) = EndProcessNow;

// Wine's console, drawing on a terminal, never leaves a bright background for plain light
// grey on black (attribute 7) and paints everything after the highlight dark grey. A grid
// bit, which it ignores, makes the attribute differ from 7 there.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

WORD ShownAttributes(uint16_t attributes) {
  static const bool underWine = UnderWine();
  return underWine && attributes == 7 ? 7 | COMMON_LVB_GRID_HORIZONTAL : attributes;
}

COORD At(int line, int column) {
  return COORD{static_cast<SHORT>(console.origin.X + column),
               static_cast<SHORT>(console.origin.Y + line)};
}

void WriteCells(const cells::Rect& rect) {
  static CHAR_INFO buffer[cells::kLines][cells::kColumns];
  for (int line = rect.top; line <= rect.bottom; ++line) {
    for (int column = rect.left; column <= rect.right; ++column) {
      const cells::Cell& cell = console.cells.cells[line][column];
      buffer[line][column].Char.UnicodeChar = static_cast<WCHAR>(cell.ch);
      buffer[line][column].Attributes = ShownAttributes(cell.attributes);
    }
  }
  const COORD topLeft = At(rect.top, rect.left), bottomRight = At(rect.bottom, rect.right);
  SMALL_RECT region{topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
  WriteConsoleOutputW(console.output, &buffer[0][0], COORD{cells::kColumns, cells::kLines},
                      COORD{static_cast<SHORT>(rect.left), static_cast<SHORT>(rect.top)},
                      &region);
}

void ShowCursor(bool shown) {
  if (shown == console.cursorShown) return;
  CONSOLE_CURSOR_INFO info{console.savedCursor.dwSize, shown ? TRUE : FALSE};
  if (SetConsoleCursorInfo(console.output, &info)) console.cursorShown = shown;
}

// A window larger than the screen: what lies beside and below it blank too, after a clear.
void BlankOutsideTheScreen() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console.output, &info)) return;
  const SMALL_RECT& window = info.srWindow;
  const WORD blank = ShownAttributes(console.cells.fg | console.cells.bg << 4);
  const COORD corner = At(cells::kLines, cells::kColumns);
  DWORD done = 0;
  for (SHORT line = window.Top; line <= window.Bottom; ++line) {
    const SHORT from = line < corner.Y ? corner.X : window.Left;
    if (from > window.Right) continue;
    const auto width = static_cast<DWORD>(window.Right - from + 1);
    FillConsoleOutputCharacterW(console.output, L' ', width, COORD{from, line}, &done);
    FillConsoleOutputAttribute(console.output, blank, width, COORD{from, line}, &done);
  }
}

// Brings the console up to date with the cells; the caller holds writeMutex.
void Present() {
  if (console.tooSmall) return;
  if (std::exchange(console.cells.clearedAll, false)) BlankOutsideTheScreen();
  const cells::Rect changed = cells::TakeChanged(console.cells);
  if (!changed.Empty()) WriteCells(changed);
  if (console.cells.cursorVisible) {
    SetConsoleCursorPosition(console.output, At(console.cells.line, console.cells.column));
  }
  ShowCursor(console.cells.cursorVisible);
}

// The window in place of the screen while it is too small for it.
void ShowSizeProblem(const CONSOLE_SCREEN_BUFFER_INFO& info, const std::string& problem) {
  const SMALL_RECT& window = info.srWindow;
  const DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
  DWORD done = 0;
  for (SHORT line = window.Top; line <= window.Bottom; ++line) {
    FillConsoleOutputCharacterW(console.output, L' ', width, COORD{window.Left, line}, &done);
    FillConsoleOutputAttribute(console.output, 7, width, COORD{window.Left, line}, &done);
  }
  const std::wstring text(problem.begin(), problem.end());
  WriteConsoleOutputCharacterW(console.output, text.c_str(),
                               static_cast<DWORD>(std::min<size_t>(text.size(), width)),
                               COORD{window.Left, window.Top}, &done);
}

// After a resize: the screen again at the window's top-left, or the message.
void TakeWindowSize() {
  std::lock_guard lock(writeMutex);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!taken || !GetConsoleScreenBufferInfo(console.output, &info)) return;
  const std::string problem = term::windows::SizeProblem(
      info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1);
  console.tooSmall = !problem.empty();
  if (console.tooSmall) {
    ShowSizeProblem(info, problem);
    return;
  }
  console.origin = COORD{info.srWindow.Left, info.srWindow.Top};
  cells::MarkAllChanged(console.cells);
  Present();
  resizePending = true;
}

keyevents::KeyEvent EventOf(const KEY_EVENT_RECORD& key) {
  return keyevents::KeyEvent{key.bKeyDown != FALSE, key.wRepeatCount, key.wVirtualKeyCode,
                             key.wVirtualScanCode, static_cast<char16_t>(key.uChar.UnicodeChar),
                             key.dwControlKeyState};
}

// Takes every event the console holds, without waiting; false when the input is gone.
bool CollectEvents() {
  for (;;) {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(console.input, &count)) return false;
    if (count == 0) return true;
    INPUT_RECORD records[64];
    DWORD read = 0;
    if (!ReadConsoleInputW(console.input, records, std::min<DWORD>(count, 64), &read)) {
      return false;
    }
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) TakeWindowSize();
      if (records[i].EventType != KEY_EVENT) continue;
      std::lock_guard lock(inputMutex);
      inputBytes += keyevents::KeyBytes(keyReader, EventOf(records[i].Event.KeyEvent));
    }
    if (read == 0) return true;
  }
}

bool InputWaiting() {
  std::lock_guard lock(inputMutex);
  return !inputBytes.empty();
}

DWORD MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

// Gives the console back as the program found it, the cursor shown; writeMutex held.
void RestoreConsole(int line, int column) {
  if (!taken.exchange(false)) return;
  SetConsoleTextAttribute(console.output, console.savedAttributes);
  if (line > 0) SetConsoleCursorPosition(console.output, At(line - 1, column - 1));
  CONSOLE_CURSOR_INFO cursor{console.savedCursor.dwSize, TRUE};
  SetConsoleCursorInfo(console.output, &cursor);
  SetConsoleMode(console.input, console.savedInputMode);
  SetConsoleMode(console.output, console.savedOutputMode);
}

// A crash gives the console back too; without the lock, which the crashed thread may hold.
LONG WINAPI RestoreOnCrash(EXCEPTION_POINTERS*) {
  RestoreConsole(cursorLine, cursorColumn);
  return EXCEPTION_CONTINUE_SEARCH;
}

std::string WindowsError(const char* what) {
  return std::string(what) + ": error " + std::to_string(GetLastError());
}

// Keys as events with their scan codes: no line editing, no echo, Ctrl-C a key; the
// resizes as events. Mouse and VT input off.
DWORD RawInputMode(DWORD mode) {
  mode &= ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                              ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  return mode | ENABLE_WINDOW_INPUT;
}

// The console's state as the program finds it: what RestoreConsole puts back.
void SaveConsole(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  GetConsoleCursorInfo(console.output, &console.savedCursor);
  console.cursorShown = console.savedCursor.bVisible != FALSE;
  console.savedAttributes = info.wAttributes;
  console.origin = COORD{info.srWindow.Left, info.srWindow.Top};
  console.cells.line = std::clamp(info.dwCursorPosition.Y - info.srWindow.Top, 0, kLeastLines - 1);
  console.cells.column =
      std::clamp(info.dwCursorPosition.X - info.srWindow.Left, 0, kLeastColumns - 1);
}

}  // namespace

namespace term::windows {

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_BREAK_EVENT:
      breakPending = true;
      SetEvent(wakeEvent);
      return TRUE;
    case CTRL_C_EVENT: {
      std::lock_guard lock(inputMutex);
      inputBytes += kCtrlCKey;
      SetEvent(wakeEvent);
      return TRUE;
    }
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      // Held to the end: the program's own writes must not follow the restore.
      std::lock_guard lock(writeMutex);
      RestoreConsole(cursorLine, cursorColumn);
      endProcess(0);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void SetEndProcess(void (*end)(UINT status)) { endProcess = end; }

std::string SizeProblem(int columns, int lines) {
  if (columns >= kLeastColumns && lines >= kLeastLines) return {};
  return "the console window is " + std::to_string(columns) + "x" + std::to_string(lines) +
         "; it must be at least " + std::to_string(kLeastColumns) + "x" +
         std::to_string(kLeastLines);
}

}  // namespace term::windows

namespace term {

std::string Start() {
  std::lock_guard lock(writeMutex);
  console.input = GetStdHandle(STD_INPUT_HANDLE);
  console.output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!GetConsoleMode(console.input, &console.savedInputMode) ||
      !GetConsoleMode(console.output, &console.savedOutputMode)) {
    return "standard input and output must be a console";
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console.output, &info)) return WindowsError("cannot read the console");
  const std::string problem = windows::SizeProblem(info.srWindow.Right - info.srWindow.Left + 1,
                                                   info.srWindow.Bottom - info.srWindow.Top + 1);
  if (!problem.empty()) return problem;
  SaveConsole(info);
  wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(windows::OnConsoleEvent, TRUE);
  SetUnhandledExceptionFilter(RestoreOnCrash);
  if (!SetConsoleMode(console.input, RawInputMode(console.savedInputMode))) {
    return WindowsError("cannot set the console modes");
  }
  taken = true;
  console.cells.scrollBottom = cells::kLines - 2;  // line 25 never moves
  console.cells.cursorVisible = false;
  ShowCursor(false);
  return {};
}

// The cells take UTF-16, so the glyphs come as UTF-8 whatever the console's code page.
bool Utf8() { return true; }

std::string Charset() { return "UTF-8"; }

std::string Encode(char32_t character) {
  std::string bytes;
  if (character < 0x80) {
    bytes += static_cast<char>(character);
  } else if (character < 0x800) {
    bytes += static_cast<char>(0xC0 | character >> 6);
    bytes += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    bytes += static_cast<char>(0xE0 | character >> 12);
    bytes += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    bytes += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x110000) {
    bytes += static_cast<char>(0xF0 | character >> 18);
    bytes += static_cast<char>(0x80 | (character >> 12 & 0x3F));
    bytes += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    bytes += static_cast<char>(0x80 | (character & 0x3F));
  }
  return bytes;
}

char32_t DecodeByte(uint8_t byte) { return byte < 0x80 ? byte : 0; }

// The console API has no blink: the renderer sends the bright background instead.
bool Blinks() { return false; }

void Write(std::string_view bytes) {
  std::lock_guard lock(writeMutex);
  if (!taken) return;
  cells::Interpret(console.cells, bytes);
  Present();
}

Wake WaitInput(int timeoutMs, bool wakeOnBreak) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (!CollectEvents()) return Wake::kClosed;
    if (InputWaiting()) return Wake::kInput;
    if ((wakeOnBreak && breakPending) || resizePending) return Wake::kSignal;
    const HANDLE handles[] = {console.input, wakeEvent};
    const DWORD result = WaitForMultipleObjects(
        2, handles, FALSE, timeoutMs < 0 ? INFINITE : MillisecondsUntil(deadline));
    if (result == WAIT_TIMEOUT) return Wake::kTimeout;
    if (result == WAIT_FAILED) return Wake::kClosed;
  }
}

std::string ReadInput() {
  const bool open = CollectEvents();
  std::lock_guard lock(inputMutex);
  if (!open && inputBytes.empty()) return {};
  return std::exchange(inputBytes, std::string());
}

void DiscardInput() {
  FlushConsoleInputBuffer(console.input);
  std::lock_guard lock(inputMutex);
  inputBytes.clear();
  keyReader = keyevents::KeyEventReader{};
}

bool TakeResize() { return resizePending.exchange(false); }

bool BreakPending() { return breakPending; }

bool TakeBreak() { return breakPending.exchange(false); }

bool StartThread(void (*body)()) {
  try {
    std::thread(body).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// Beep need not last its time (Wine's returns at once), so the tone's length is kept here.
void PlayTone() {
  const auto end = std::chrono::steady_clock::now() + kToneLength;
  Beep(kToneHertz, static_cast<DWORD>(kToneLength.count()));
  std::this_thread::sleep_until(end);
}

// Beep has sounded its tone by the time PlayTone returns.
void ToneIdle() {}

void NoteCursor(int line, int column) {
  cursorLine = line;
  cursorColumn = column;
}

void Restore(int line, int column) {
  std::lock_guard lock(writeMutex);
  RestoreConsole(line, column);
}

[[noreturn]] void Exit(int status) {
  HoldLonelyWindow();  // a window of its own is kept until a key is pressed
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace term
