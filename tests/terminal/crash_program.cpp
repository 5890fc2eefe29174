// A test build that crashes on purpose: it takes the real terminal, draws with the
// highlight colours in force, waits for one key, then crashes the way argv[1] names.
// tests/e2e/test_faults.py checks that the terminal layer's fatal-signal path gives the
// terminal back.
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/input.h"
#include "console/output.h"

namespace {

// A store through a wild pointer: the sanitizers check null and alignment, not this.
void WildWrite() {
  volatile uintptr_t address = 16;  // hidden from the compiler, which would warn
  *reinterpret_cast<volatile char*>(address) = 1;
}

void Crash(std::string_view how) {
  if (how == "write") WildWrite();
  if (how == "abort") std::abort();
  if (how == "trap") __builtin_trap();
  if (how == "bus") raise(SIGBUS);
  if (how == "fpe") raise(SIGFPE);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string how = argc > 1 ? argv[1] : "write";
  if (std::string why = StartConsole(437); !why.empty()) {
    std::fprintf(stderr, "crash_program: %s\n", why.c_str());
    return 2;
  }
  BeginRun();
  ClearScreen();
  PrintText("crash by " + how);
  EndLine();
  SetColours(23, 0);
  PrintText("blinking when it crashes");
  while (PollKey().empty()) WaitForPoll();
  Crash(how);
  return 3;
}
