#include "platform/console_device.h"

// The Windows console. Each update is painted as cells with WriteConsoleOutputW, the
// glyphs as UTF-16, so the console's code page never changes; a scroll of the print
// window is one ScrollConsoleScreenBufferW; the blink shows as the bright background.
// Keys come from ReadConsoleInputW with the console's own processing off, as key events
// with their scan codes. Ctrl-Break reaches the event handler, and only sets the break.

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/least_window.h"
#include "platform/windows/console_cells.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/console_windows.h"
#include "platform/windows/window_hold.h"

namespace {

using platform::kColumns;
using platform::kLines;
using platform::kWindowLines;

constexpr platform::Key kCtrlCKey{3, 46};  // a Ctrl-C that came as an event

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
  const CodePage* page = nullptr;
  platform::ScreenState shown;  // the screen as the last update left it
};

std::mutex writeMutex;  // guards the console state; the close event takes it too
ConsoleState console;

std::atomic<bool> taken{false};
std::atomic<bool> breakPending{false};
std::atomic<bool> resizePending{false};
std::atomic<int> cursorLine{0};  // 0: leave the cursor where it is
std::atomic<int> cursorColumn{1};
HANDLE wakeEvent = nullptr;  // set when the event handler adds to what the wait watches

std::mutex inputMutex;  // guards the keys: the event handler adds a Ctrl-C
std::deque<platform::Key> keys;
windows::KeyEventReader keyReader;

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

// The console cell of the screen's line and column, both from 1.
COORD CellAt(int line, int column) {
  return COORD{static_cast<SHORT>(console.origin.X + column - 1),
               static_cast<SHORT>(console.origin.Y + line - 1)};
}

// The cells of one line from column `from` to `to`, as the model holds them.
void PaintRun(int line, int from, int to) {
  if (from > to) return;
  CHAR_INFO buffer[kColumns];
  const platform::Row& row = console.shown.rows->Line(line);
  for (int column = from; column <= to; ++column) {
    const windows::PaintedCell cell = windows::PaintedOf(row[column - 1], *console.page);
    buffer[column - from].Char.UnicodeChar = static_cast<WCHAR>(cell.ch);
    buffer[column - from].Attributes = ShownAttributes(cell.attributes);
  }
  const COORD left = CellAt(line, from), right = CellAt(line, to);
  SMALL_RECT region{left.X, left.Y, right.X, right.Y};
  WriteConsoleOutputW(console.output, buffer, COORD{static_cast<SHORT>(to - from + 1), 1},
                      COORD{0, 0}, &region);
}

void PaintScreen() {
  for (int line = 1; line <= kLines; ++line) PaintRun(line, 1, kColumns);
}

// Lines 2 to 24 move up, the new lines come in as the model's scroll blanks: the lines
// below the first `count` move to line 1, and the console fills what they leave.
void ScrollWindow(int scrolls, const platform::Cell& blank) {
  const int count = std::min(scrolls, kWindowLines);
  if (count == 0) return;
  const COORD top = CellAt(1, 1), bottom = CellAt(kWindowLines, kColumns);
  const SMALL_RECT window{top.X, top.Y, bottom.X, bottom.Y};
  if (count == kWindowLines) {
    for (int line = 1; line <= kWindowLines; ++line) PaintRun(line, 1, kColumns);
    return;
  }
  const SMALL_RECT moved{top.X, static_cast<SHORT>(top.Y + count), bottom.X, bottom.Y};
  CHAR_INFO fill;
  const windows::PaintedCell painted = windows::PaintedOf(blank, *console.page);
  fill.Char.UnicodeChar = static_cast<WCHAR>(painted.ch);
  fill.Attributes = ShownAttributes(painted.attributes);
  ScrollConsoleScreenBufferW(console.output, &moved, &window, top, &fill);
}

void ShowCursor(bool shown) {
  if (shown == console.cursorShown) return;
  CONSOLE_CURSOR_INFO info{console.savedCursor.dwSize, shown ? TRUE : FALSE};
  if (SetConsoleCursorInfo(console.output, &info)) console.cursorShown = shown;
}

// A window larger than the screen: what lies beside and below it blank too, after a clear.
void BlankOutsideTheScreen(const platform::Cell& blank) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console.output, &info)) return;
  const SMALL_RECT& window = info.srWindow;
  const WORD attributes = ShownAttributes(windows::PaintedOf(blank, *console.page).attributes);
  const COORD corner = CellAt(kLines + 1, kColumns + 1);
  DWORD done = 0;
  for (SHORT line = window.Top; line <= window.Bottom; ++line) {
    const SHORT from = line < corner.Y ? corner.X : window.Left;
    if (from > window.Right) continue;
    const auto width = static_cast<DWORD>(window.Right - from + 1);
    FillConsoleOutputCharacterW(console.output, L' ', width, COORD{from, line}, &done);
    FillConsoleOutputAttribute(console.output, attributes, width, COORD{from, line}, &done);
  }
}

void PaintChanges(const platform::ScreenUpdate& update) {
  if (platform::ClearsTheScreen(update)) {
    BlankOutsideTheScreen(update.rows->Line(kLines)[0]);
    PaintScreen();
    return;
  }
  ScrollWindow(update.scrolls, update.scrollBlank);
  for (int line = 1; line <= kLines; ++line) {
    if ((update.changedLines >> (line - 1) & 1u) == 0) continue;
    PaintRun(line, update.changedSpans[line - 1].from, update.changedSpans[line - 1].to);
  }
  if (!update.text.empty()) {
    PaintRun(update.textLine, update.textFrom,
             update.textFrom + static_cast<int>(update.text.size()) - 1);
  }
}

void PlaceCursor(const platform::ScreenUpdate& update) {
  if (update.cursorShown) {
    SetConsoleCursorPosition(console.output, CellAt(update.cursorLine, update.cursorColumn));
  }
  ShowCursor(update.cursorShown);
}

// With a scroll pending the full row stays in view: an end from outside leaves the
// cursor on the line below it, as the scroll would have.
void NoteOutputPosition(const platform::ScreenUpdate& update) {
  cursorLine = update.scrollPending ? kLines : update.cursorLine;
  cursorColumn = update.scrollPending ? 1 : update.cursorColumn;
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

// After a resize: the message while the window is too small, else the screen is drawn
// anew at the window's top-left, before the next key is taken.
void TakeWindowSize() {
  std::lock_guard lock(writeMutex);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!taken || !GetConsoleScreenBufferInfo(console.output, &info)) return;
  const std::string problem = windows::SizeProblem(
      info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1);
  console.tooSmall = !problem.empty();
  if (console.tooSmall) {
    ShowSizeProblem(info, problem);
    return;
  }
  console.origin = COORD{info.srWindow.Left, info.srWindow.Top};
  resizePending = true;
}

windows::KeyEvent EventOf(const KEY_EVENT_RECORD& key) {
  return windows::KeyEvent{key.bKeyDown != FALSE, key.wRepeatCount, key.wVirtualKeyCode,
                           key.wVirtualScanCode, static_cast<char16_t>(key.uChar.UnicodeChar),
                           key.dwControlKeyState};
}

void TakeKeyEvent(const KEY_EVENT_RECORD& record) {
  const windows::EventKeys pressed = windows::KeysOf(keyReader, EventOf(record), *console.page);
  if (pressed.isBreak) breakPending = true;
  std::lock_guard lock(inputMutex);
  keys.insert(keys.end(), static_cast<size_t>(pressed.count), pressed.key);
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
      if (records[i].EventType == KEY_EVENT) TakeKeyEvent(records[i].Event.KeyEvent);
    }
    if (read == 0) return true;
  }
}

// The screen drawn anew where the window now has its top-left, as the last update left it.
void RepaintWindow() {
  std::lock_guard lock(writeMutex);
  if (!taken || console.tooSmall || console.shown.rows == nullptr) return;
  PaintScreen();
  PlaceCursor(platform::Unchanged(console.shown));
}

bool TakeKey(platform::Key& key) {
  std::lock_guard lock(inputMutex);
  if (keys.empty()) return false;
  key = keys.front();
  keys.pop_front();
  return true;
}

// Gives the console back as the program found it, the cursor shown; writeMutex held.
void RestoreConsole(int line, int column) {
  if (!taken.exchange(false)) return;
  SetConsoleTextAttribute(console.output, console.savedAttributes);
  if (line > 0) SetConsoleCursorPosition(console.output, CellAt(line, column));
  CONSOLE_CURSOR_INFO cursor{console.savedCursor.dwSize, TRUE};
  SetConsoleCursorInfo(console.output, &cursor);
  SetConsoleMode(console.input, console.savedInputMode);
  SetConsoleMode(console.output, console.savedOutputMode);
}

// Whatever writes next (the shell that shares the console) starts a line of its own: a
// cursor left inside a line goes to the start of the next, as on a POSIX terminal.
void EndTheLine() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console.output, &info) || info.dwCursorPosition.X == 0) return;
  DWORD written = 0;
  WriteConsoleW(console.output, L"\r\n", 2, &written, nullptr);
}

// A crash gives the console back too; without the lock, which the crashed thread may hold.
LONG WINAPI RestoreOnCrash(EXCEPTION_POINTERS*) {
  RestoreConsole(cursorLine, cursorColumn);
  EndTheLine();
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
}

}  // namespace

namespace windows {

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_BREAK_EVENT:
      breakPending = true;
      SetEvent(wakeEvent);
      return TRUE;
    case CTRL_C_EVENT: {
      std::lock_guard lock(inputMutex);
      keys.push_back(kCtrlCKey);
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
  // Every cell is painted here, line 25's too.
  constexpr platform::WindowSize kLeastWindow = platform::LeastWindow(true);
  if (platform::ShowsTheScreen({columns, lines}, kLeastWindow)) return {};
  return "the console window is " + platform::TooSmallText({columns, lines}, kLeastWindow);
}

}  // namespace windows

namespace platform {

std::string Start(const CodePage& page) {
  std::lock_guard lock(writeMutex);
  console.page = &page;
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
  ShowCursor(false);
  return {};
}

void Draw(const ScreenUpdate& update) {
  std::lock_guard lock(writeMutex);
  if (!taken) return;
  console.shown = platform::StateAfter(update);
  NoteOutputPosition(update);
  if (console.tooSmall) return;
  PaintChanges(update);
  PlaceCursor(update);
}

Input NextInput(bool wait, bool wakeOnBreak) {
  for (;;) {
    const bool open = CollectEvents();
    if (resizePending.exchange(false)) RepaintWindow();
    Key key;
    if (TakeKey(key)) return {InputEvent::kKey, key};
    if (!open) return {InputEvent::kClosed, {}};
    if (wakeOnBreak && breakPending) return {InputEvent::kBreak, {}};
    if (!wait) return {};
    const HANDLE handles[] = {console.input, wakeEvent};
    if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_FAILED) {
      return {InputEvent::kClosed, {}};
    }
  }
}

void DiscardInput() {
  FlushConsoleInputBuffer(console.input);
  std::lock_guard lock(inputMutex);
  keys.clear();
  keyReader = windows::KeyEventReader{};
}

bool BreakPending() { return breakPending; }

bool TakeBreak() { return breakPending.exchange(false); }

void Restore(int line, int column) {
  std::lock_guard lock(writeMutex);
  RestoreConsole(line, column);
}

[[noreturn]] void Exit(int status) {
  windows::HoldLonelyWindow();  // a window of its own is kept until a key is pressed
  EndTheLine();                 // after the hold, which shows the last screen as it was
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace platform
