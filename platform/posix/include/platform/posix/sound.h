#pragma once

namespace posix {
// The tone on the sound device (ALSA's default PCM), loaded when the first tone sounds.
// Part of the POSIX platform; called on the tone thread only. The library's calls run on a
// thread of their own, which the tone thread waits for only within the tone's time.

/// Queues one tone on the device right behind the one before, and returns when it is
/// nearly over, so that the next tone follows without a gap. False when no device can
/// play it (none opens, or the session is remote), and from the first tone on that the
/// device failed or did not take in time: the caller rings the bell instead.
bool SoundTone();

/// No tone follows: returns when the last one has sounded, and closes the device (a close
/// that does not return in time gives the device up, as a tone would).
void SoundIdle();

}  // namespace posix
