// The programs' command line: what each argument list asks for, before any terminal.
#include "dialogue/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "about.h"

namespace {

// One argument list, without the program's name, and the expected outcome. The fields after run
// count only when run is false. error must match in full, while output needs only its beginning to
// match.
struct Case {
  std::vector<std::string_view> arguments;
  bool run;
  int status;
  std::string_view outputStart;  // what standard output begins with
  std::string error;
};

// The order of arguments matters between known ones, where the first gives the answer, but an
// unknown one is refused even after --help. Refusals have status 2 and write the argument's
// control and non-ASCII bytes as \x with two hex digits.
TEST(CommandLineTest, EachArgumentListIsRunAnsweredOrRefused) {
  const std::string version = "primeseek737 " + std::string(kAboutVersion) + "\n";
  const std::string bogus = "primeseek737: unknown argument '--bogus'; try 'primeseek737 --help'\n";
  const Case cases[] = {
      {{}, true, 0, "", ""},
      {{"--help"}, false, 0, "usage: primeseek737 [--help | --version]\n", ""},
      {{"--version"}, false, 0, version, ""},
      {{"--version", "--help"}, false, 0, version, ""},
      {{"--bogus"}, false, 2, "", bogus},
      {{"--help", "--bogus"}, false, 2, "", bogus},
      {{"-h"}, false, 2, "", "primeseek737: unknown argument '-h'; try 'primeseek737 --help'\n"},
      {{""}, false, 2, "", "primeseek737: unknown argument ''; try 'primeseek737 --help'\n"},
      {{"PR.999"}, false, 2, "",
       "primeseek737: unknown argument 'PR.999'; try 'primeseek737 --help'\n"},
      // A terminal must not act on what an argument holds.
      {{"\x1b]0;x\a"}, false, 2, "",
       "primeseek737: unknown argument '\\x1b]0;x\\x07'; try 'primeseek737 --help'\n"},
      {{"\xc2\x9b" "2J"}, false, 2, "",
       "primeseek737: unknown argument '\\xc2\\x9b" "2J'; try 'primeseek737 --help'\n"},
  };
  for (const Case& c : cases) {
    // front() on an empty list is undefined, so the empty list gets its own label.
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : std::string(c.arguments.front()));
    const CommandLineOutcome outcome = ReadCommandLine("primeseek737", c.arguments);
    EXPECT_EQ(outcome.run, c.run);
    if (c.run) continue;
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_TRUE(std::string_view(outcome.output).starts_with(c.outputStart)) << outcome.output;
    // Every string starts with an empty one, so the check above proves nothing for a refusal. This
    // one makes an empty outputStart mean that nothing goes to standard output.
    EXPECT_EQ(outcome.output.empty(), c.outputStart.empty()) << outcome.output;
    EXPECT_EQ(outcome.error, c.error);
  }
}

TEST(CommandLineTest, HelpNamesTheKeysTheTableAndTheManualInLinesOfAScreen) {
  const std::string help = ReadCommandLine("primeseek", {"--help"}).output;
  for (std::string_view part : {"1 asks for an index N", "2 asks for a number A", "M then Enter",
                                "PR.999 in the current folder", "error 63", "Manual: "}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // Taken from about.h, so the help has to follow when these settings change.
  EXPECT_NE(help.find(kAboutBreakKey), std::string::npos);
  EXPECT_NE(help.find(kAboutInstalledTable), std::string::npos);
  EXPECT_NE(help.find(kAboutManual), std::string::npos);
  size_t lineStart = 0;
  while (lineStart < help.size()) {
    const size_t lineEnd = help.find('\n', lineStart);
    // Must stop the test: npos + 1 wraps to 0, and the loop would start again from the first line
    // without end.
    ASSERT_NE(lineEnd, std::string::npos) << "the help ends without a line end";
    // The length leaves out the line end, so 79 bytes pass and 80 fail.
    EXPECT_LT(lineEnd - lineStart, 80u) << help.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
  }
}

// Both slash and backslash end a folder, and .exe goes in either case unless nothing would be left
// of the name. A null or empty argv0 falls back to primeseek, and control bytes are escaped as in
// the refusals.
TEST(CommandLineTest, ProgramNameIsTheLastPathPartWithoutExe) {
  const struct {
    // A plain pointer, so that the list can hold a null argv0.
    const char* argv0;
    std::string_view name;
  } cases[] = {
      {"primeseek", "primeseek"},
      {"./build/primeseek737", "primeseek737"},
      {"/usr/bin/primeseek", "primeseek"},
      {"C:\\games\\primeseek.exe", "primeseek"},
      {"Z:\\PRIMESEEK737.EXE", "PRIMESEEK737"},
      {".exe", ".exe"},
      {"/tmp/\x1b[2Jprimeseek", "\\x1b[2Jprimeseek"},
      {"", "primeseek"},
      {nullptr, "primeseek"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv0 == nullptr ? "(null)" : c.argv0);
    EXPECT_EQ(ProgramName(c.argv0), c.name);
  }
}

}  // namespace
