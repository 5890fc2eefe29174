#pragma once
// The tone queue and its player thread.

/// Queues one tone (0.247 s) behind those waiting; returns at once, unless 32 already
/// wait: then it waits until the player takes one.
void QueueTone();
/// Returns when every queued tone has sounded.
void WaitForTones();
/// Drops the tones still waiting.
void SilenceTones();
