#include "console/keyboard.h"

#include <chrono>
#include <deque>
#include <string>

#include "console/display.h"
#include "console/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long an Esc waits for the rest of a sequence before it counts as the Esc key.
constexpr auto kEscQuietTime = std::chrono::milliseconds(30);

struct Keyboard {
  const CodePage* page = nullptr;
  bool utf8 = true;
  const TerminalCharset* charset = nullptr;
  std::deque<Key> keys;
  std::string pendingBytes;  // not yet a whole key
  Clock::time_point pendingSince{};
  bool closed = false;
};

Keyboard& State() {
  static Keyboard keyboard;
  return keyboard;
}

void DecodePending(bool final) {
  Keyboard& keyboard = State();
  std::string& bytes = keyboard.pendingBytes;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t used = 0;
    std::optional<Key> key = DecodeKey(std::string_view(bytes).substr(start), used,
                                       *keyboard.page, keyboard.utf8, final);
    if (!key) break;
    if (!keyboard.utf8 && keyboard.charset != nullptr && key->ch >= 0x80) {
      key = KeyOfCode(keyboard.charset->typed[key->ch]);
    }
    keyboard.keys.push_back(*key);
    start += used;
  }
  bytes.erase(0, start);
}

void ReadTerminal() {
  Keyboard& keyboard = State();
  std::string bytes = term::ReadInput();
  if (bytes.empty()) {
    keyboard.closed = true;
    return;
  }
  keyboard.pendingBytes += bytes;
  keyboard.pendingSince = Clock::now();
  DecodePending(false);
}

// An unfinished sequence waits only for the rest of its quiet time; -1: no limit.
int WaitLimitMs() {
  const Keyboard& keyboard = State();
  if (keyboard.pendingBytes.empty()) return -1;
  auto left = keyboard.pendingSince + kEscQuietTime - Clock::now();
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 0 ? static_cast<int>(ms) : 0;
}

KeyEvent Queued() {
  const Keyboard& keyboard = State();
  if (!keyboard.keys.empty()) return KeyEvent::kKey;
  return keyboard.closed ? KeyEvent::kClosed : KeyEvent::kNone;
}

}  // namespace

void StartKeyboard(const CodePage& page, bool utf8, const TerminalCharset* charset) {
  State().page = &page;
  State().utf8 = utf8;
  State().charset = charset;
}

void ResetKeyboard() { State() = Keyboard{}; }

KeyEvent CheckKeyboard() {
  Keyboard& keyboard = State();
  if (keyboard.keys.empty() && !keyboard.closed &&
      term::WaitInput(0, false) == term::Wake::kInput) {
    ReadTerminal();
  }
  if (keyboard.keys.empty() && !keyboard.pendingBytes.empty() && WaitLimitMs() == 0) {
    DecodePending(true);
  }
  return Queued();
}

KeyEvent WaitKeyboard(bool wakeOnBreak) {
  for (KeyEvent event = CheckKeyboard(); event == KeyEvent::kNone; event = Queued()) {
    switch (term::WaitInput(WaitLimitMs(), wakeOnBreak)) {
      case term::Wake::kInput:
        ReadTerminal();
        break;
      case term::Wake::kTimeout:
        DecodePending(true);
        break;
      case term::Wake::kSignal:
        if (term::TakeResize()) DisplayRepaint();
        if (wakeOnBreak && term::BreakPending()) return KeyEvent::kBreak;
        break;
      case term::Wake::kClosed:
        State().closed = true;
        break;
    }
  }
  return Queued();
}

Key TakeKey() {
  Keyboard& keyboard = State();
  Key key = keyboard.keys.front();
  keyboard.keys.pop_front();
  return key;
}

size_t KeysQueued() { return State().keys.size(); }

void DiscardKeys() {
  Keyboard& keyboard = State();
  term::DiscardInput();
  keyboard.keys.clear();
  keyboard.pendingBytes.clear();
}
