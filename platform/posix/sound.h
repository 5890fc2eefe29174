#pragma once
// The tone on the sound device (ALSA's default PCM), loaded when the first tone sounds.
// Part of the POSIX platform; runs on the tone thread only.

/// Queues one tone on the device right behind the one before, and returns when it is
/// nearly over, so that the next tone follows without a gap. False when no device can
/// play it (none opens, or the session is remote): the caller rings the bell instead.
bool SoundTone();

/// No tone follows: returns when the last one has sounded, and closes the device.
void SoundIdle();
