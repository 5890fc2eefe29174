#include "console/tone.h"

#include <condition_variable>
#include <mutex>

#include "console/terminal.h"

namespace {

constexpr int kQueueLimit = 32;

struct ToneQueue {
  std::mutex mutex;
  std::condition_variable changed;
  int waiting = 0;
  bool sounding = false;
  bool playerStarted = false;
};

// Never destroyed: the detached player waits on it until the process ends.
ToneQueue& Queue() {
  static ToneQueue* queue = new ToneQueue;
  return *queue;
}

void PlayQueuedTones() {
  ToneQueue& queue = Queue();
  std::unique_lock lock(queue.mutex);
  for (;;) {
    queue.changed.wait(lock, [&] { return queue.waiting > 0; });
    --queue.waiting;
    queue.sounding = true;
    lock.unlock();
    term::PlayTone();
    lock.lock();
    // A tone that waits follows at once; only the last one is waited out to its end.
    if (queue.waiting == 0) {
      lock.unlock();
      term::ToneIdle();
      lock.lock();
    }
    queue.sounding = false;
    queue.changed.notify_all();
  }
}


}  // namespace

void QueueTone() {
  ToneQueue& queue = Queue();
  std::lock_guard lock(queue.mutex);
  if (!queue.playerStarted) {
    term::StartThread(PlayQueuedTones);
    queue.playerStarted = true;
  }
  // A full queue already holds eight seconds of tone; waiting here would freeze the
  // program behind a flood of wrong keys, so the extra tone is dropped.
  if (queue.waiting >= kQueueLimit) return;
  ++queue.waiting;
  queue.changed.notify_all();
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
