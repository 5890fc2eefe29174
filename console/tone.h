#pragma once
// The tone queue and its player thread.

/// Queues one tone (0.247 s) behind those waiting; returns at once.
void QueueTone();
/// Returns when every queued tone has sounded.
void WaitForTones();
/// Drops the tones still waiting.
void SilenceTones();
