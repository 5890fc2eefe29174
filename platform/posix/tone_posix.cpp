#include "platform/posix/tone_posix.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/posix/signals.h"
#include "platform/posix/sound.h"
#include "platform/posix/terminal_io.h"
#include "platform/tone_thread/tone_player.h"

namespace posix {
namespace {

constexpr auto kToneLength = std::chrono::milliseconds(247);

std::atomic<bool> bellForTones{false};

}  // namespace

void UseBellForTones(bool bellIsTheTone) { bellForTones = bellIsTheTone; }

}  // namespace posix

namespace platform {

bool StartThread(void (*body)()) {
  // The faults stay open: a crash on that thread still gives the terminal back.
  sigset_t previous;
  posix::BlockAllButFaults(previous);
  bool started = true;
  try {
    std::thread(body).detach();
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}

void PlayTone() {
  // Once the terminal is gone, the user is: the tones still queued end at once.
  if (posix::TerminalGone()) return;
  if (!posix::bellForTones && posix::SoundTone()) return;
  if (!posix::RingBell()) return;
  std::this_thread::sleep_for(posix::kToneLength);
}

void ToneIdle() { posix::SoundIdle(); }

}  // namespace platform
