#include <cstdio>
#include <string>

#include "console/console.h"
#include "dialogue/dialogue.h"
#include "dialogue/startup.h"
#include "dialogue/texts/texts.h"

namespace {

std::string ProgramName(const char* argv0) {
  std::string path = argv0 != nullptr && *argv0 != '\0' ? argv0 : "primeseek";
  return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

// The programs take no command line; the arguments are ignored.
int main(int, char** argv) {
  std::string why = StartConsole(kTextCodePage);
  if (!why.empty()) {
    std::string message = ProgramName(argv[0]) + ": " + why + "\n";
    std::fputs(message.c_str(), stderr);
    return 2;
  }
  Dialogue dialogue;
  RunProgram(dialogue);
}
