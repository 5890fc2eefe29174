#pragma once
// The tone queue's player on this platform: the sound device, or the terminal's bell.
// Part of the POSIX platform.

namespace posix {

/// Where the terminal's bell is the tone (the Linux console, whose bell the start sequence
/// sets to the tone's pitch and length), tones ring it and leave the sound device alone.
void UseBellForTones(bool bellIsTheTone);

}  // namespace posix
