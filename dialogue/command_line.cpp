/*
 * Decides from the arguments whether the dialogue runs, and otherwise hands back the text and exit
 * status for the caller to print and return. ProgramName comes first, since ReadCommandLine puts
 * its result into the usage, version and error texts. Nothing is printed here and no state is kept
 * between calls.
 */
#include "dialogue/command_line.h"

#include <cctype>

#include "about.h"
#include "codepage/shown_argument.h"

namespace {

constexpr int kUsageStatus = 2;

std::string Usage(std::string_view program) {
  return "usage: " + std::string(program) + " [--help | --version]\n";
}

std::string Help(std::string_view program) {
  return Usage(program) +
         "Looks up primes in the prime table PR.999 on an 80x25 screen with Greek texts,\n"
         "written in Latin letters by primeseek and in Greek letters by primeseek737.\n"
         "Keys: at the menu, 1 asks for an index N (2 or more) and lists the primes from\n"
         "the N-th on; 2 asks for a number A (3 or more) and lists the primes from A on.\n"
         "Enter takes an answer and shows the next page; M then Enter is the menu again.\n"
         "A question is left only by an answer or by the break key, " +
         std::string(kAboutBreakKey) + ", which ends\nthe program.\n" +
         "Table: PR.999 in the current folder, else the one installed with the program\n(" +
         std::string(kAboutInstalledTable) + "); with neither, an empty\n" +
         "PR.999 is made in the current folder and error 63 is shown.\n" +
         "Manual: " + std::string(kAboutManual) + "\n";
}

CommandLineOutcome Answer(std::string output) { return {false, 0, std::move(output), {}}; }

}  // namespace

CommandLineOutcome ReadCommandLine(std::string_view program,
                                   const std::vector<std::string_view>& arguments) {
  // Every argument is checked before one is answered, so --help followed by an unknown word gives
  // the error and status 2, not the help.
  for (std::string_view argument : arguments) {
    if (argument != "--help" && argument != "--version") {
      return {false, kUsageStatus, {},
              std::string(program) + ": unknown argument '" + ShownArgument(argument) + "'; try '" +
                  std::string(program) + " --help'\n"};
    }
  }
  if (arguments.empty()) return {};
  // Only the first argument chooses the answer: --version --help prints the version.
  if (arguments.front() == "--help") return Answer(Help(program));
  return Answer(std::string(program) + " " + std::string(kAboutVersion) + "\n");
}

std::string ProgramName(const char* argv0) {
  std::string path = argv0 != nullptr && *argv0 != '\0' ? argv0 : "primeseek";
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name stays.
  path = path.substr(path.find_last_of("/\\") + 1);
  // Windows keeps the case the user typed: PRIMESEEK.EXE is the same program.
  const size_t stem = path.size() > 4 ? path.size() - 4 : 0;
  std::string suffix = path.substr(stem);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // PRIMESEEK.EXE has 13 characters, so stem is 9 and PRIMESEEK remains, its case kept; a name
  // that is only .exe has stem 0 and stays whole.
  if (stem > 0 && suffix == ".exe") path.resize(stem);
  return ShownArgument(path);
}
