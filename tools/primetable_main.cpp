// primetable: writes and verifies prime table files, and answers from them.
#include <cstdio>
#include <string>
#include <string_view>

#include "codepage/shown_argument.h"
#include "platform/files.h"
#include "table/table.h"
#include "tools/query_commands.h"
#include "tools/table_builder.h"
#include "tools/table_checker.h"

namespace files = platform::files;

namespace {

// Also the status of a check whose file could not be opened or read, which keeps it apart from 1,
// the verdict on a faulty table.
constexpr int kUsageStatus = 2;

constexpr const char* kToolHelp =
    "usage: primetable build [-o FILE] [--limit N]\n"
    "       primetable check FILE\n"
    "       primetable nth N [FILE]\n"
    "       primetable next A [FILE]\n"
    "       primetable list [--index] A B [FILE]\n"
    "       primetable --version\n"
    "\n"
    "Writes and verifies prime table files (PR.999), and answers from them.\n"
    "  build   write a table of every prime up to N\n"
    "  check   verify a table's layout and that index n holds the n-th prime\n"
    "  nth     the N-th prime\n"
    "  next    the first prime not below A, with its index\n"
    "  list    the primes from A to B\n"
    "Run 'primetable COMMAND --help' for the options of a command.\n";

// The default name and both limits are typed out here, so they must change together with
// kTableFileName, kSmallestLimit and kLargestLimit.
constexpr const char* kBuildHelp =
    "usage: primetable build [-o FILE] [--limit N]\n"
    "\n"
    "Writes a table of every prime up to N, each record filled with as many gap\n"
    "codes as fit. The file is written beside FILE under a temporary name and\n"
    "renamed when complete. A FILE that exists must be a regular file, or a link\n"
    "to one; the table that replaces it keeps its mode.\n"
    "  -o FILE     the table file to write (default PR.999)\n"
    "  --limit N   the largest number to cover, 3 to 50331647 (default 50331647)\n";

constexpr const char* kCheckHelp =
    "usage: primetable check FILE\n"
    "\n"
    "Verifies that FILE is a prime table that the reader decodes correctly: whole\n"
    "records, increasing end points, gap codes that fit and reach each end point,\n"
    "end primes in the band of their record number, and that index n holds the\n"
    "n-th prime. Exit status 0 when sound, 1 naming the first faulty record.\n";

// Returns the status so that a caller can end with it in one statement. Callers may pass the
// c_str() of a temporary string, which lives until the call is over.
int Usage(const char* message, const char* help) {
  std::fprintf(stderr, "primetable: %s\n%s", message, help);
  return kUsageStatus;
}

// Nine digits at most keep the sum within 32 bits: 999999999 is below 4294967295. A sign or a
// blank is refused like any other non-digit. The limit is stored before its range is tested, so
// after false it may hold a number out of range.
bool ParseLimit(std::string_view text, uint32_t& limit) {
  if (text.empty() || text.size() > 9) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  limit = value;
  return limit >= kSmallestLimit && limit <= kLargestLimit;
}

// The output is begun before the table is computed, so a path that cannot be written is reported
// without that work. kDone as the failed step means that none failed.
int BuildFile(const std::string& path, uint32_t limit) {
  files::TableFileWrite file;
  files::WriteOutcome outcome = files::BeginTableFile(path, file);
  if (outcome.failed == files::WriteStep::kDone) {
    const BuiltTable table = BuildTable(limit);
    // The file is already begun here, so it has to be abandoned. The outcome still says kDone, and
    // without this return a refused limit would end with status 0.
    if (table.refused) {
      files::AbandonTableFile(file);
      std::fprintf(stderr, "primetable build: %s\n", DescribeRefusal(*table.refused).c_str());
      return 1;
    }
    outcome = files::FinishTableFile(file, table.bytes);
  }
  // Reports whichever step failed, since the outcome comes from the begin or, if that went well,
  // from the finish.
  if (outcome.failed == files::WriteStep::kDone) return 0;
  std::fprintf(stderr, "primetable build: %s\n", files::DescribeWrite(outcome, path).c_str());
  return 1;
}

// Options are read from left to right, and a repeated one overrides the earlier. The word after -o
// or --limit is taken as its value whatever it looks like, so "-o --help" names a file.
int Build(int argc, char** argv) {
  std::string path = kTableFileName;
  uint32_t limit = kLargestLimit;
  for (int i = 0; i < argc; ++i) {
    std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      return PrintOut("primetable build", kBuildHelp, 0);
    }
    // Refusing an option that is the last word guarantees that the argv[++i] below has a word to
    // read.
    if (i + 1 == argc || (option != "-o" && option != "--limit")) {
      return Usage(("build: unknown or incomplete option '" + ShownArgument(option) + "'").c_str(),
                   kBuildHelp);
    }
    std::string_view value = argv[++i];
    if (option == "-o") {
      path = value;
    } else if (!ParseLimit(value, limit)) {
      std::fprintf(stderr, "primetable build: the limit must be a whole number from %u to %u, not '%s'\n",
                   kSmallestLimit, kLargestLimit, ShownArgument(value).c_str());
      return kUsageStatus;
    }
  }
  return BuildFile(path, limit);
}

int Check(int argc, char** argv) {
  // Help is given only when it is the sole argument; with a second word the count test below
  // answers with the usage and status 2.
  if (argc == 1 && (std::string_view(argv[0]) == "--help" || std::string_view(argv[0]) == "-h")) {
    return PrintOut("primetable check", kCheckHelp, 0);
  }
  if (argc != 1) return Usage("check: give exactly one FILE", kCheckHelp);
  const FileCheck check = CheckTableFile(argv[0]);
  if (check.refused != FileRefusal::kNone) {
    std::fprintf(stderr, "primetable check: %s\n", DescribeRefusal(check, argv[0]).c_str());
    return kUsageStatus;
  }
  // A violation is a result, so it goes to standard output with status 1. A refused write also
  // gives 1, so 0 means both sound and reported.
  return PrintOut("primetable check",
                  ShownArgument(argv[0]) + ": " + DescribeCheck(check.result) + "\n",
                  check.result.violation == Violation::kNone ? 0 : 1);
}

// The arguments start after the command's name: "primetable nth 5" arrives as argc 1 with argv[0]
// "5".
int RunCommand(std::string_view command, int argc, char** argv) {
  if (command == "--help" || command == "-h") return PrintOut("primetable", kToolHelp, 0);
  if (command == "--version") {
    // Adjacent string literals are joined, so PRIMESEEK_VERSION has to be defined as a quoted
    // string.
    return PrintOut("primetable", "primetable " PRIMESEEK_VERSION "\n", 0);
  }
  if (command == "build") return Build(argc, argv);
  if (command == "check") return Check(argc, argv);
  if (command == "nth") return NthCommand(argc, argv);
  if (command == "next") return NextCommand(argc, argv);
  if (command == "list") return ListCommand(argc, argv);
  return Usage(("unknown command '" + ShownArgument(command) + "'").c_str(), kToolHelp);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a closed descriptor would be the table's, and take the output.
  files::OpenStandardDescriptors();
  // Must come before argv[1] is read. With a command alone, argc - 2 is 0 and the command sees no
  // arguments.
  if (argc < 2) return Usage("give a command", kToolHelp);
  return RunCommand(argv[1], argc - 2, argv + 2);
}
