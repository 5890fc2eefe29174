#pragma once
// The console that the tests link instead of a platform's: it implements the platform seam
// (platform/console_device.h) and the tone queue's player, keeps its own copy of the cells
// it is drawn with, applying each update as a platform would, and takes its keys and
// events from a script. Its knobs are these functions.
#include <string_view>
#include <vector>

#include "codepage/codepage.h"
#include "platform/keys.h"
#include "platform/screen_cells.h"

namespace fake {

/// Thrown by platform::Exit: the program ended.
struct ProgramEnded {
  int status;
};

/// A fresh console: nothing scripted, nothing drawn, no tones, the break not pressed.
void Reset();

// The script: the keys in the order they are taken. The input ends where the script does:
// a wait that finds no key left meets the end of input, a poll finds nothing.

/// Key presses, one for each byte of the text: its character, with no scan code (the
/// console reads only the character of a key that has one). Queued behind those before.
void Type(std::string_view text);
/// One key press, queued behind those before.
void Press(platform::Key key);

/// Presses the break key now.
void Break();
/// Presses the break key as the n-th key of the run (from 1) is taken.
void BreakOnKey(int n);

/// The code page the console was last started in; null before a start.
const CodePage* StartedPage();

/// The cells as the updates drew them.
const platform::Rows& Shown();

struct Cursor {
  int line = 1;
  int column = 1;
  bool shown = false;
  bool operator==(const Cursor&) const = default;
};
/// Where the cursor stands and whether it shows, as the last update left it.
Cursor ShownCursor();
/// The cursor as it stood when each key of the run was taken.
const std::vector<Cursor>& CursorsAtKeys();
/// The updates drawn since the last Reset.
int Draws();

/// True once the console was given back.
bool Restored();
/// The cursor position that Restore was given.
int RestoreLine();
int RestoreColumn();

int TonesPlayed();
/// How often the tone thread found no tone waiting after one.
int ToneIdles();
/// While held, a tone that starts sounding does not end (the player thread waits).
void HoldTones(bool held);
/// True once a held tone has started sounding.
bool ToneSounding();
/// Threads started for the tones that have not ended yet.
int ThreadsRunning();

}  // namespace fake
