#include "platform/tone.h"

#include <condition_variable>
#include <mutex>

#include "platform/tone_thread/tone_player.h"

namespace platform {
namespace {

constexpr int kQueueLimit = 32;

struct ToneQueue {
  std::mutex mutex;
  std::condition_variable changed;
  int waiting = 0;
  bool sounding = false;
  // The player lives only while tones wait or sound: beside the program's, a second
  // thread, even asleep, made every write of the listing dearer.
  bool playerRunning = false;
  bool playerMissing = false;  // no thread could be started: tones are silent
};

// Never destroyed: a detached player may still hold it while the process ends.
ToneQueue& Queue() {
  static ToneQueue* queue = new ToneQueue;
  return *queue;
}

void PlayQueuedTones() {
  ToneQueue& queue = Queue();
  std::unique_lock lock(queue.mutex);
  while (queue.waiting > 0) {
    --queue.waiting;
    queue.sounding = true;
    lock.unlock();
    PlayTone();
    lock.lock();
    // A tone that waits follows at once; only the last one is waited out to its end.
    if (queue.waiting == 0) {
      lock.unlock();
      ToneIdle();
      lock.lock();
    }
    queue.sounding = false;
    queue.changed.notify_all();
  }
  queue.playerRunning = false;
}

}  // namespace

void QueueTone() {
  ToneQueue& queue = Queue();
  std::unique_lock lock(queue.mutex);
  if (queue.playerMissing) return;
  // A full queue is no failure: the beep waits until the player takes a tone.
  queue.changed.wait(lock, [&] { return queue.waiting < kQueueLimit; });
  ++queue.waiting;
  if (queue.playerRunning) return;
  // Without a thread (a process limit, no memory for its stack) the run goes on silent.
  queue.playerRunning = StartThread(PlayQueuedTones);
  if (!queue.playerRunning) {
    queue.playerMissing = true;
    queue.waiting = 0;
  }
}

void WaitForTones() {
  ToneQueue& queue = Queue();
  std::unique_lock lock(queue.mutex);
  queue.changed.wait(lock, [&] { return queue.waiting == 0 && !queue.sounding; });
}

void SilenceTones() {
  ToneQueue& queue = Queue();
  std::lock_guard lock(queue.mutex);
  queue.waiting = 0;
  queue.changed.notify_all();
}

}  // namespace platform
