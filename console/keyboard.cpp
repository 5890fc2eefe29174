#include "console/keyboard.h"

#include "console/fatal.h"
#include "console/output.h"
#include "console/terminal.h"
#include "dialogue/texts/texts.h"

namespace {

// How long an Esc waits for the rest of a sequence before it counts as the Esc key.
constexpr auto kEscQuietTime = std::chrono::milliseconds(30);

void DecodePending(bool final) {
  Console& console = TheConsole();
  const CodePage& page = CodePageFor(kTextCodePage);
  const bool utf8 = term::Utf8();
  std::string& bytes = console.pendingBytes;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t used = 0;
    std::optional<Key> key =
        DecodeKey(std::string_view(bytes).substr(start), used, page, utf8, final);
    if (!key) break;
    console.keys.push_back(*key);
    start += used;
  }
  bytes.erase(0, start);
}

// Takes the bytes the terminal has; the end of input ends the program.
void ReadTerminal() {
  std::string bytes = term::ReadInput();
  if (bytes.empty()) EndProgram();
  Console& console = TheConsole();
  console.pendingBytes += bytes;
  console.pendingSince = std::chrono::steady_clock::now();
  DecodePending(false);
}

bool QuietTimeOver() {
  return std::chrono::steady_clock::now() - TheConsole().pendingSince >= kEscQuietTime;
}

int QuietTimeLeftMs() {
  auto left = TheConsole().pendingSince + kEscQuietTime - std::chrono::steady_clock::now();
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 0 ? static_cast<int>(ms) : 0;
}

// Sleeps until input or a signal; an unfinished sequence sleeps only its quiet time.
void Sleep(bool wakeOnBreak) {
  Console& console = TheConsole();
  int timeout = console.pendingBytes.empty() ? -1 : QuietTimeLeftMs();
  switch (term::WaitInput(timeout, wakeOnBreak)) {
    case term::Wake::kInput:
      ReadTerminal();
      break;
    case term::Wake::kTimeout:
      DecodePending(true);
      break;
    case term::Wake::kSignal:
      RepaintIfResized();
      break;
    case term::Wake::kClosed:
      EndProgram();
  }
}

}  // namespace

bool KeyWaiting() {
  Console& console = TheConsole();
  if (console.keys.empty() && term::WaitInput(0, false) == term::Wake::kInput) {
    ReadTerminal();
  }
  if (console.keys.empty() && !console.pendingBytes.empty() && QuietTimeOver()) {
    DecodePending(true);
  }
  return !console.keys.empty();
}

Key TakeKey() {
  Console& console = TheConsole();
  Key key = console.keys.front();
  console.keys.pop_front();
  return key;
}

void WaitForKey(bool wakeOnBreak) {
  while (!KeyWaiting()) {
    Sleep(wakeOnBreak);
    if (wakeOnBreak && term::BreakPending()) return;
  }
}

void DiscardKeys() {
  Console& console = TheConsole();
  term::DiscardInput();
  console.keys.clear();
  console.pendingBytes.clear();
}
