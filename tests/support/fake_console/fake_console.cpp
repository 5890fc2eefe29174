// The tests' console: scripted keys in, cells kept as the updates draw them.
#include "tests/fake_console.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/console_device.h"
#include "platform/tone_thread/tone_player.h"

namespace {

struct FakeConsole {
  const CodePage* page = nullptr;
  int keysTaken = 0;
  int breakOnKey = 0;
  platform::Rows shown;
  fake::Cursor cursor;
  std::vector<fake::Cursor> cursorsAtKeys;
  int draws = 0;
  bool restored = false;
  int restoreLine = 0;
  int restoreColumn = 0;
};

FakeConsole& Fake() {
  static FakeConsole console;
  return console;
}

// The keys not taken yet, apart from the rest: a reset keeps the queue's room, as the
// fuzzers reset the console for every input.
std::deque<platform::Key>& Script() {
  static std::deque<platform::Key> keys;
  return keys;
}

// The tone thread counts here while the test thread reads.
std::atomic<int> tonesPlayed{0};
std::atomic<int> toneIdles{0};
std::atomic<int> threadsRunning{0};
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

void ApplyScrolls(platform::Rows& shown, const platform::ScreenUpdate& update) {
  for (int i = 0; i < std::min(update.scrolls, platform::kWindowLines); ++i) {
    shown.ScrollWindow();
    shown.Line(platform::kWindowLines).fill(update.scrollBlank);
  }
}

void CopyCells(platform::Rows& shown, const platform::ScreenUpdate& update, int line, int from,
               int to) {
  const platform::Row& model = update.rows->Line(line);
  platform::Row& row = shown.Line(line);
  for (int column = from; column <= to; ++column) row[column - 1] = model[column - 1];
}

// As a platform brings its screen up to date: the scrolls with their blanks, then the runs,
// then the text written in line.
void Apply(platform::Rows& shown, const platform::ScreenUpdate& update) {
  ApplyScrolls(shown, update);
  for (int line = 1; line <= platform::kLines; ++line) {
    if ((update.changedLines >> (line - 1) & 1u) == 0) continue;
    const platform::Span span = update.changedSpans[line - 1];
    CopyCells(shown, update, line, span.from, span.to);
  }
  if (!update.text.empty()) {
    CopyCells(shown, update, update.textLine, update.textFrom,
              update.textFrom + static_cast<int>(update.text.size()) - 1);
  }
}

}  // namespace

namespace fake {

void Reset() {
  Script().clear();
  Fake() = FakeConsole{};
  tonesPlayed = 0;
  toneIdles = 0;
  breakPending = false;
}

void Type(std::string_view text) {
  for (const char ch : text) Script().push_back(platform::Key{static_cast<uint8_t>(ch), 0});
}

void Press(platform::Key key) { Script().push_back(key); }

void Break() { breakPending = true; }

void BreakOnKey(int n) { Fake().breakOnKey = n; }

const CodePage* StartedPage() { return Fake().page; }

const platform::Rows& Shown() { return Fake().shown; }

Cursor ShownCursor() { return Fake().cursor; }

const std::vector<Cursor>& CursorsAtKeys() { return Fake().cursorsAtKeys; }

int Draws() { return Fake().draws; }

bool Restored() { return Fake().restored; }
int RestoreLine() { return Fake().restoreLine; }
int RestoreColumn() { return Fake().restoreColumn; }

int TonesPlayed() { return tonesPlayed; }
int ToneIdles() { return toneIdles; }
int ThreadsRunning() { return threadsRunning; }

void HoldTones(bool held) {
  std::lock_guard lock(Gate().mutex);
  Gate().held = held;
  Gate().released.notify_all();
}

bool ToneSounding() {
  std::lock_guard lock(Gate().mutex);
  return Gate().sounding;
}

}  // namespace fake

namespace platform {

std::string Start(const CodePage& page) {
  Fake().page = &page;
  return {};
}

void Draw(const ScreenUpdate& update) {
  FakeConsole& fake = Fake();
  Apply(fake.shown, update);
  fake.cursor = {update.cursorLine, update.cursorColumn, update.cursorShown};
  ++fake.draws;
}

// A key waits until it is taken; a wait with no key left meets the end of input.
Input NextInput(bool wait, bool wakeOnBreak) {
  FakeConsole& fake = Fake();
  if (wait && wakeOnBreak && breakPending) return {InputEvent::kBreak, {}};
  if (Script().empty()) return {wait ? InputEvent::kClosed : InputEvent::kNone, {}};
  const Key key = Script().front();
  Script().pop_front();
  fake.cursorsAtKeys.push_back(fake.cursor);
  if (++fake.keysTaken == fake.breakOnKey) breakPending = true;
  return {InputEvent::kKey, key};
}

void DiscardInput() { Script().clear(); }

bool BreakPending() { return breakPending; }

bool TakeBreak() { return breakPending.exchange(false); }

void Restore(int line, int column) {
  FakeConsole& fake = Fake();
  fake.restored = true;
  fake.restoreLine = line;
  fake.restoreColumn = column;
}

void Exit(int status) { throw fake::ProgramEnded{status}; }

bool StartThread(void (*body)()) {
  ++threadsRunning;
  std::thread([body] {
    body();
    --threadsRunning;
  }).detach();
  return true;
}

void PlayTone() {
  std::unique_lock lock(Gate().mutex);
  Gate().sounding = true;
  Gate().released.wait(lock, [] { return !Gate().held; });
  Gate().sounding = false;
  ++tonesPlayed;
}

void ToneIdle() { ++toneIdles; }

}  // namespace platform
