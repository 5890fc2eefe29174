/*
 * Answers the command line and exits, or starts the console with the linked texts' code page and
 * gives control to RunProgram, which never returns.
 */
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "dialogue/command_line.h"
#include "dialogue/dialogue.h"
#include "dialogue/startup.h"
#include "dialogue/texts/texts.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  // Before anything is opened: a closed descriptor would be the table's, and take the output.
  platform::files::OpenStandardDescriptors();
  const std::string program = ProgramName(argv[0]);
  // With argc 0 the range is empty, and argv[0] is the null that ProgramName replaces.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLineOutcome line = ReadCommandLine(program, arguments);
  if (!line.run) {
    // At most one of the two texts is filled.
    std::fputs(line.output.c_str(), stdout);
    std::fputs(line.error.c_str(), stderr);
    return line.status;
  }
  std::string why = StartConsole(kTextCodePage);
  if (!why.empty()) {
    std::string message = program + ": " + why + "\n";
    std::fputs(message.c_str(), stderr);
    return 2;
  }
  Dialogue dialogue;
  RunProgram(dialogue);
}
