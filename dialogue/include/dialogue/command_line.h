#pragma once
// The programs' command line. Without arguments the dialogue runs; --help and --version
// are answered on standard output, before the terminal is taken or a table opened.
#include <string>
#include <string_view>
#include <vector>

struct CommandLineOutcome {
  bool run = true;     // no arguments: the dialogue runs, and the fields below are unused
  int status = 0;      // the exit status otherwise
  std::string output;  // for standard output
  std::string error;   // for standard error: one line
};

/// What the arguments ask of the program started as `program`.
CommandLineOutcome ReadCommandLine(std::string_view program,
                                   const std::vector<std::string_view>& arguments);

/// The name the program was started by: argv[0]'s last path component, without ".exe",
/// as ShownArgument shows it.
std::string ProgramName(const char* argv0);
