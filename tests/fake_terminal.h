#pragma once
// Knobs of the in-memory terminal that the tests link instead of the real one.
#include <string>
#include <string_view>

namespace fake {

/// Thrown by term::Exit: the program ended.
struct ProgramEnded {
  int status;
};

/// A fresh terminal: no input, nothing written, no tones. It always takes UTF-8.
void Reset();
/// Queues one chunk of input; each chunk comes back from one ReadInput.
void Feed(std::string_view bytes);
/// Presses the break key now.
void Break();
/// Presses the break key when the given chunk (counted from 1 over the run) is read.
void BreakOnChunk(int chunk);
/// Everything written so far, and forgets it.
std::string TakeOutput();
int WriteCount();
int TonesPlayed();
/// While held, a tone that starts sounding does not end (the player thread waits).
void HoldTones(bool held);
/// True once a held tone has started sounding.
bool ToneSounding();
/// True once the terminal was given back.
bool Restored();
/// The cursor position that Restore was given.
int RestoreLine();
int RestoreColumn();


}  // namespace fake
