#pragma once
// Knobs of the in-memory terminal that the tests link instead of the real one.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace fake {

/// Thrown by vt::tty::Exit: the program ended.
struct ProgramEnded {
  int status;
};

/// A fresh terminal: no input, nothing written, no tones. It takes UTF-8.
void Reset();
/// From now on the terminal takes the named character set of one byte a character:
/// ASCII and the given characters above it (until the next Reset).
void UseCharset(std::string_view name, const std::map<char32_t, uint8_t>& upper);
/// Whether the terminal shows blinking text (it does until the next Reset).
void SetBlinks(bool blinks);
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
/// How often the tone thread found no tone waiting after one.
int ToneIdles();
/// While held, a tone that starts sounding does not end (the player thread waits).
void HoldTones(bool held);
/// True once a held tone has started sounding.
bool ToneSounding();
/// Threads started through the terminal that have not ended yet.
int ThreadsRunning();
/// True once the terminal was given back.
bool Restored();
/// The cursor position that Restore was given.
int RestoreLine();
int RestoreColumn();


}  // namespace fake
