#pragma once
// What the tone queue's player thread needs of its platform.

namespace platform {

/// Starts a detached thread that runs no signal handler but for a fault of its own (which
/// ends the program there); false when none can start.
bool StartThread(void (*body)());

/// Sounds one tone and returns when its 0.247 s are over, or so nearly over that a
/// tone played next follows without a gap. Runs on the tone thread.
void PlayTone();
/// No tone follows the one played: returns when it has sounded. Runs on the tone thread.
void ToneIdle();

}  // namespace platform
