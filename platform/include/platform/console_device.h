#pragma once
// The platform seam in the console's own terms: the console hands the platform what each
// operation changed on its screen and takes key events back. One implementation is linked
// into each program: the POSIX terminal's (platform/posix/console_posix.cpp), the Windows
// console's (platform/windows/console_windows.cpp), the web page's
// (platform/web/console_web.cpp), or the tests' fake
// (tests/support/fake_console/fake_console.cpp).
#include <string>

#include "codepage/codepage.h"
#include "platform/keys.h"
#include "platform/screen_cells.h"

namespace platform {

/// Takes the console: keys one by one, the cursor hidden, the screen's 80x25 at the
/// top-left, its cells shown in this code page. Returns an empty string, or a one-line
/// reason why it cannot start.
std::string Start(const CodePage& page);

/// Brings what the console shows up to date with one operation's changes. Called once
/// for every operation that changed something. After a resize the platform draws the
/// whole screen instead.
void Draw(const ScreenUpdate& update);

enum class InputEvent {
  kNone,    // nothing waiting (only without a wait)
  kKey,     // a key press
  kBreak,   // the break key is pending (only when the wait wakes on it)
  kClosed,  // end of input or a read error: no key will ever come
};

struct Input {
  InputEvent event = InputEvent::kNone;
  Key key;  // for kKey
};

/// The next key press or event. Without wait, kNone when nothing waits. With wait, sleeps
/// until a key or the end of input; with wakeOnBreak, also until a break. A pending break
/// does not keep a wait without wakeOnBreak from sleeping. A resize is the platform's own:
/// it draws the screen anew, as the last update left it, and goes on.
Input NextInput(bool wait, bool wakeOnBreak);

/// Throws away the keys typed ahead, without waiting for more.
void DiscardInput();

/// The break key was pressed and the break not yet taken. Set asynchronously.
bool BreakPending();
/// Tests and clears the break in one step.
bool TakeBreak();

/// Gives the console back: the cursor shown at (line, column), the modes as the program
/// found them; the screen stays as it is. Safe to call more than once. Line 0 leaves the
/// cursor where it is. Where a shell writes after the program, a cursor left inside a line
/// goes on to the start of the next before the process ends.
void Restore(int line, int column);

/// Ends the process. The fake of the tests throws instead.
[[noreturn]] void Exit(int status);

}  // namespace platform
