#include "platform/tone_thread/tone_player.h"

// The tone queue's player on Windows: Beep, on a thread of the queue's.

#include <windows.h>

#include <chrono>
#include <system_error>
#include <thread>

namespace {

constexpr DWORD kToneHertz = 800;
constexpr auto kToneLength = std::chrono::milliseconds(247);

}  // namespace

namespace platform {

bool StartThread(void (*body)()) {
  try {
    std::thread(body).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// Beep need not last its time (Wine's returns at once), so the tone's length is kept here.
void PlayTone() {
  const auto end = std::chrono::steady_clock::now() + kToneLength;
  Beep(kToneHertz, static_cast<DWORD>(kToneLength.count()));
  std::this_thread::sleep_until(end);
}

// Beep has sounded its tone by the time PlayTone returns.
void ToneIdle() {}

}  // namespace platform
