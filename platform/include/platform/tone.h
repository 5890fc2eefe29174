#pragma once
// The tone: 799.7 Hz for 0.247 s, queued. Behind the seam, since each platform sounds it
// its own way (a player thread on a sound device, or the page's audio clock).

namespace platform {

/// Queues one tone behind those waiting; returns at once, unless 32 already wait: then it
/// waits until the oldest starts to sound.
void QueueTone();
/// Returns when every queued tone has sounded.
void WaitForTones();
/// Drops the tones still waiting.
void SilenceTones();

}  // namespace platform
