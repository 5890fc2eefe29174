#include "platform/vt/tty.h"

// The terminal of the web page: a terminal widget fed with the console's bytes as each
// write returns, and keys from its input (terminal_web.js keeps the typed bytes and the
// break). The program's one thread sleeps through Asyncify wherever it waits. Besides the
// console's own output this file sends only these sequences:
//   start:
//     CAN (0x18)     cancels whatever the widget holds half parsed
//     ESC[?7l        autowrap off: the console wraps by itself
//     ESC 7          cursor saved (setting the scroll region homes it)
//     ESC[1;24r      scroll region lines 1 to 24: line 25 never moves
//     ESC 8          cursor back where it was
//     ESC[?25l       cursor hidden
//   end (Restore):
//     ESC[0m         attributes reset
//     ESC[r          scroll region reset (this homes the cursor, so the CUP comes after it)
//     ESC[l;cH       the cursor to line l, column c; or, to leave the cursor where it
//                    is, ESC 7 before the region reset and ESC 8 after it
//     ESC[?25h       cursor shown
// The screen stays as it is at the end; the page then says that the program has ended.

#include <cstddef>
#include <cstdint>

#include "codepage/utf8.h"

extern "C" {
// terminal_web.js. The wake codes are those of vt::tty::Wake, in its order.
void web_write(const char* bytes, std::size_t length);
std::size_t web_input_waiting();
std::size_t web_take_input(char* bytes, std::size_t capacity);
void web_discard_input();
int web_break_pending();
int web_take_break();
int web_wait_input(int timeoutMs, int wakeOnBreak);  // sleeps
void web_end(int status);                             // sleeps for good
}

namespace {

constexpr char32_t kLargestCharacter = 0x10FFFF;

void WriteText(std::string_view bytes) { web_write(bytes.data(), bytes.size()); }

}  // namespace

namespace vt::tty {

std::string Start() {
  WriteText("\x18\x1b[?7l\x1b" "7\x1b[1;24r\x1b" "8\x1b[?25l");
  return {};
}

// The widget takes UTF-8 and draws every glyph of the code page.
bool Utf8() { return true; }

std::string Charset() { return "UTF-8"; }

std::string Encode(char32_t character) {
  if (character > kLargestCharacter || (character >= 0xD800 && character < 0xE000)) return {};
  return utf8::Encoded(character);
}

char32_t DecodeByte(uint8_t byte) { return byte < 0x80 ? byte : 0; }

// The widget shows no blinking text: the console sets the highlight apart otherwise.
bool Blinks() { return false; }

void Write(std::string_view bytes) { WriteText(bytes); }

Wake WaitInput(int timeoutMs, bool wakeOnBreak) {
  if (web_input_waiting() > 0) return Wake::kInput;
  if (wakeOnBreak && web_break_pending() != 0) return Wake::kSignal;
  if (timeoutMs == 0) return Wake::kTimeout;
  return static_cast<Wake>(web_wait_input(timeoutMs, wakeOnBreak ? 1 : 0));
}

std::string ReadInput() {
  std::string bytes(web_input_waiting(), '\0');
  bytes.resize(web_take_input(bytes.data(), bytes.size()));
  return bytes;
}

void DiscardInput() { web_discard_input(); }

// The widget keeps its 80 columns and 25 lines whatever the window: only its font scales.
bool TakeResize() { return false; }

bool BreakPending() { return web_break_pending() != 0; }

bool TakeBreak() { return web_take_break() != 0; }

// Nothing ends the program from outside: the page is closed, not the program.
void NoteCursor(int, int) {}

void Restore(int line, int column) {
  if (line <= 0) {
    WriteText("\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[?25h");
    return;
  }
  WriteText("\x1b[0m\x1b[r\x1b[" + std::to_string(line) + ";" + std::to_string(column) +
            "H\x1b[?25h");
}

// The page is told and the program's thread sleeps for good: the screen stays as it is.
[[noreturn]] void Exit(int status) {
  for (;;) web_end(status);
}

}  // namespace vt::tty
