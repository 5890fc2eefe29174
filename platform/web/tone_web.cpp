#include "platform/tone.h"

// The tone queue of the web page: tones scheduled back to back on the page's audio clock
// (tone_web.js), so that no thread plays them. A wait sleeps through Asyncify.

extern "C" {
void web_tone_queue();  // sleeps while 32 tones wait
void web_tone_wait();   // sleeps until the last tone has sounded
void web_tone_silence();
}

namespace platform {

void QueueTone() { web_tone_queue(); }

void WaitForTones() { web_tone_wait(); }

void SilenceTones() { web_tone_silence(); }

}  // namespace platform
