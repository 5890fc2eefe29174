// The in-memory terminal of the tests: input comes from queued chunks, output is kept.
#include "tests/fake_terminal.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <deque>
#include <thread>

#include "console/terminal.h"

namespace {

struct FakeTerminal {
  std::deque<std::string> chunks;
  int chunksRead = 0;
  int breakChunk = 0;
  std::string output;
  int writes = 0;
  bool restored = false;
  int restoreLine = 0;
  int restoreColumn = 0;
};

// The tone thread counts here while the test thread reads.
std::atomic<int> tonesPlayed{0};
std::atomic<bool> breakPending{false};

struct ToneGate {
  std::mutex mutex;
  std::condition_variable released;
  bool held = false;
  bool sounding = false;
};

// Never destroyed: the tone thread may wait on it until the process ends.
ToneGate& Gate() {
  static ToneGate* gate = new ToneGate;
  return *gate;
}

FakeTerminal& Fake() {
  static FakeTerminal fake;
  return fake;
}

}  // namespace

namespace fake {

void Reset() {
  Fake() = FakeTerminal{};
  tonesPlayed = 0;
  breakPending = false;
}

void Feed(std::string_view bytes) { Fake().chunks.emplace_back(bytes); }
void BreakOnChunk(int chunk) { Fake().breakChunk = chunk; }
void Break() { breakPending = true; }

std::string TakeOutput() {
  std::string output = std::move(Fake().output);
  Fake().output.clear();
  return output;
}

int WriteCount() { return Fake().writes; }
int TonesPlayed() { return tonesPlayed; }

void HoldTones(bool held) {
  std::lock_guard lock(Gate().mutex);
  Gate().held = held;
  Gate().released.notify_all();
}

bool ToneSounding() {
  std::lock_guard lock(Gate().mutex);
  return Gate().sounding;
}
bool Restored() { return Fake().restored; }
int RestoreLine() { return Fake().restoreLine; }
int RestoreColumn() { return Fake().restoreColumn; }

}  // namespace fake

namespace term {

std::string Start() { return ""; }
bool Utf8() { return true; }

void Write(std::string_view bytes) {
  Fake().output += bytes;
  ++Fake().writes;
}

// Input that has run out is the end of input, except while a quiet time runs.
Wake WaitInput(int timeoutMs, bool wakeOnBreak) {
  FakeTerminal& fake = Fake();
  if (wakeOnBreak && breakPending) return Wake::kSignal;
  if (!fake.chunks.empty()) return Wake::kInput;
  return timeoutMs >= 0 ? Wake::kTimeout : Wake::kClosed;
}

std::string ReadInput() {
  FakeTerminal& fake = Fake();
  if (fake.chunks.empty()) return "";
  std::string chunk = std::move(fake.chunks.front());
  fake.chunks.pop_front();
  if (++fake.chunksRead == fake.breakChunk) breakPending = true;
  return chunk;
}

void DiscardInput() { Fake().chunks.clear(); }

bool BreakPending() { return breakPending; }
bool TakeBreak() { return breakPending.exchange(false); }

bool StartThread(void (*body)()) {
  std::thread(body).detach();
  return true;
}

bool TakeResize() { return false; }

void PlayTone() {
  std::unique_lock lock(Gate().mutex);
  Gate().sounding = true;
  Gate().released.wait(lock, [] { return !Gate().held; });
  Gate().sounding = false;
  ++tonesPlayed;
}
void NoteCursor(int, int) {}

void Restore(int line, int column) {
  Fake().restored = true;
  Fake().restoreLine = line;
  Fake().restoreColumn = column;
}

void Exit(int status) { throw fake::ProgramEnded{status}; }

}  // namespace term
