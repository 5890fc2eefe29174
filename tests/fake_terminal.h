#pragma once
// Knobs of the in-memory terminal that the tests link instead of the real one.
#include <string>
#include <string_view>

namespace fake {

/// Thrown by term::Exit: the program ended.
struct ProgramEnded {
  int status;
};

/// A fresh terminal: no input, nothing written, no tones, UTF-8 on.
void Reset();
/// Queues one chunk of input; each chunk comes back from one ReadInput.
void Feed(std::string_view bytes);
/// Presses the break key now.
void Break();
/// Presses the break key when the given chunk (counted from 1 over the run) is read.
void BreakOnChunk(int chunk);
/// Next WaitInput returns kSignal after a resize to this size.
void Resize(int columns, int lines);
void SetUtf8(bool on);
/// Everything written so far, and forgets it.
std::string TakeOutput();
const std::string& Output();
int WriteCount();
int TonesPlayed();
/// While held, a tone that starts sounding does not end (the player thread waits).
void HoldTones(bool held);
/// True once a held tone has started sounding.
bool ToneSounding();
bool Finished();
/// The cursor position that Finish was given.
int FinishLine();
int FinishColumn();


}  // namespace fake
