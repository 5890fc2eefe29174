#pragma once
// What a terminal emulator's platform does underneath the escape sequences: the bytes
// to and from the terminal, its modes, its signals. The POSIX terminal (platform/posix),
// the web page's terminal (platform/web) or the tests' fake, chosen at link time.
#include <cstdint>
#include <string>
#include <string_view>

namespace vt::tty {

/// Takes the terminal: raw mode, signal handlers, autowrap off, scroll region 1-24,
/// cursor hidden. Returns an empty string, or a one-line reason why it cannot start.
std::string Start();

/// True when the terminal takes UTF-8 (bytes are then shown as code page glyphs).
/// Known before Start, like the three below: the locale decides.
bool Utf8();

/// The name of the locale's character set, in which the terminal takes text.
std::string Charset();
/// The bytes that show the character in that character set; empty where it has none.
std::string Encode(char32_t character);
/// The character that one typed byte stands for on its own; 0 where it stands for none
/// (a byte of a longer sequence, as in UTF-8, or no character at all).
char32_t DecodeByte(uint8_t byte);

/// False where the terminal is known to show blinking text steadily.
bool Blinks();

/// Hands the bytes to the terminal at once, in one piece; errors are ignored (the next
/// read ends the run).
void Write(std::string_view bytes);

enum class Wake {
  kInput,    // bytes are waiting; ReadInput takes them
  kTimeout,  // the time ran out
  kSignal,   // a break or a resize arrived; nothing to read
  kClosed,   // end of input or a read error: the keyboard is gone
};

/// Sleeps until input, a signal or the timeout (milliseconds, negative: none).
/// With wakeOnBreak, a pending break returns kSignal at once; without it, the sleep
/// goes on through a pending break (the menu ends only at the next key).
Wake WaitInput(int timeoutMs, bool wakeOnBreak);

/// The bytes waiting now; never blocks after WaitInput said kInput. Empty at end of input.
std::string ReadInput();

/// Throws away the bytes the terminal holds, without waiting for more.
void DiscardInput();

/// True once after each resize; the console then repaints.
bool TakeResize();

/// The break key was pressed and the break not yet taken. Set asynchronously.
bool BreakPending();
/// Tests and clears the break in one step.
bool TakeBreak();

/// Where the end sequence puts the cursor if the program is ended from outside.
void NoteCursor(int line, int column);

/// Resets attributes, scroll region and autowrap, shows the cursor at (line, column)
/// and restores the terminal modes. Safe to call more than once. Line 0 leaves the
/// cursor where it is.
void Restore(int line, int column);

/// Ends the process. The fake of the tests throws instead.
[[noreturn]] void Exit(int status);

}  // namespace vt::tty
