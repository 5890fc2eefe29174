// The in-memory terminal of the tests: input comes from queued chunks, output is kept.
#include "tests/fake_terminal.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <deque>
#include <thread>

#include "codepage/utf8.h"
#include "platform/tone_thread/tone_player.h"
#include "platform/vt/tty.h"

namespace {

struct FakeTerminal {
  int chunksRead = 0;
  int breakChunk = 0;
  std::string output;
  int writes = 0;
  bool restored = false;
  int restoreLine = 0;
  int restoreColumn = 0;
};

// The terminal's character set: UTF-8 when the name is empty.
struct FakeCharset {
  std::string name;
  std::map<char32_t, uint8_t> upper;
  std::array<char32_t, 256> typed{};  // the character of each byte, 0 for none
};

FakeCharset& TheCharset() {
  static FakeCharset charset;
  return charset;
}

// The tone thread counts here while the test thread reads.
std::atomic<int> tonesPlayed{0};
std::atomic<int> toneIdles{0};
std::atomic<int> threadsRunning{0};
std::atomic<bool> breakPending{false};
bool blinks = true;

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

// The chunks not read yet, apart from the rest: a reset keeps the queue's room, as the
// fuzzers reset the terminal for every input.
std::deque<std::string>& Chunks() {
  static std::deque<std::string> chunks;
  return chunks;
}

}  // namespace

namespace fake {

void Reset() {
  Chunks().clear();
  Fake() = FakeTerminal{};
  TheCharset() = FakeCharset{};
  tonesPlayed = 0;
  toneIdles = 0;
  blinks = true;
  breakPending = false;
}

void UseCharset(std::string_view name, const std::map<char32_t, uint8_t>& upper) {
  TheCharset() = FakeCharset{std::string(name), upper, {}};
  for (const auto& [character, code] : upper) {
    if (TheCharset().typed[code] == 0) TheCharset().typed[code] = character;
  }
}

void SetBlinks(bool shown) { blinks = shown; }

void Feed(std::string_view bytes) { Chunks().emplace_back(bytes); }
void BreakOnChunk(int chunk) { Fake().breakChunk = chunk; }
void Break() { breakPending = true; }

std::string TakeOutput() {
  std::string output = std::move(Fake().output);
  Fake().output.clear();
  return output;
}

int WriteCount() { return Fake().writes; }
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
bool Restored() { return Fake().restored; }
int RestoreLine() { return Fake().restoreLine; }
int RestoreColumn() { return Fake().restoreColumn; }

}  // namespace fake

namespace vt::tty {

std::string Start() { return ""; }
bool Utf8() { return TheCharset().name.empty(); }

std::string Charset() { return Utf8() ? "UTF-8" : TheCharset().name; }

std::string Encode(char32_t character) {
  if (Utf8()) return utf8::Encoded(character);
  if (character < 0x80) return std::string(1, static_cast<char>(character));
  const auto found = TheCharset().upper.find(character);
  return found == TheCharset().upper.end() ? "" : std::string(1, static_cast<char>(found->second));
}

char32_t DecodeByte(uint8_t byte) {
  if (Utf8()) return byte < 0x80 ? byte : 0;
  if (byte < 0x80) return byte;
  return TheCharset().typed[byte];
}
bool Blinks() { return blinks; }

void Write(std::string_view bytes) {
  Fake().output += bytes;
  ++Fake().writes;
}

// Input that has run out is the end of input, except while a quiet time runs.
Wake WaitInput(int timeoutMs, bool wakeOnBreak) {
  if (wakeOnBreak && breakPending) return Wake::kSignal;
  if (!Chunks().empty()) return Wake::kInput;
  return timeoutMs >= 0 ? Wake::kTimeout : Wake::kClosed;
}

std::string ReadInput() {
  FakeTerminal& fake = Fake();
  if (Chunks().empty()) return "";
  std::string chunk = std::move(Chunks().front());
  Chunks().pop_front();
  if (++fake.chunksRead == fake.breakChunk) breakPending = true;
  return chunk;
}

void DiscardInput() { Chunks().clear(); }

bool BreakPending() { return breakPending; }
bool TakeBreak() { return breakPending.exchange(false); }

bool TakeResize() { return false; }

void NoteCursor(int, int) {}

void Restore(int line, int column) {
  Fake().restored = true;
  Fake().restoreLine = line;
  Fake().restoreColumn = column;
}

void Exit(int status) { throw fake::ProgramEnded{status}; }

}  // namespace vt::tty

namespace platform {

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
