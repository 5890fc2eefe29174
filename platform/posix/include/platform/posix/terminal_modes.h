#pragma once
// The terminal's modes (raw while the program holds it) and its window's size. Part of the
// POSIX platform.
#include <string>

namespace posix {

/// Keeps the modes as the user has them; false, with errno set, when they cannot be read.
bool SaveUserModes();
/// Raw mode, made from the user's modes; `when` as tcsetattr takes it. False, with errno
/// set, when the terminal refuses it. Async-signal-safe.
bool SetRawModes(int when);
/// The user's modes again. Async-signal-safe.
void SetUserModes();

/// Notes the window's size, as the writes and the start go by it. Async-signal-safe.
void NoteWindowSize();
/// The noted window's lines; 0 where the terminal does not know its size.
int NotedWindowLines();

/// Empty when the noted window shows the screen; else why not, in one line.
std::string WindowProblemAtStart();

/// True when the noted window shows the screen. Otherwise a message stands in the screen's
/// place, sent again only when the size changes, until the repaint after a resize.
bool WindowShowsTheScreen();
/// The window's message stands where the screen was.
bool WindowMessageShown();

}  // namespace posix
