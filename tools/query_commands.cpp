#include "tools/query_commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/shown_argument.h"
#include "platform/files.h"
#include "table/table.h"
#include "tools/sieve.h"
#include "tools/table_checker.h"
#include "tools/table_queries.h"

namespace {

constexpr int kUsageStatus = 2;
// A list is written a mebibyte at a time.
constexpr size_t kListBuffer = 1 << 20;

// The end of each command's help.
constexpr const char* kDefaultTableHelp =
    "Without FILE, the table is PR.999 in the current folder, or where there is none,\n"
    "the table installed with primetable.\n";

constexpr const char* kNthHelp =
    "usage: primetable nth N [FILE]\n"
    "\n"
    "Prints the N-th prime (the first is 2), from the table FILE.\n"
    "N is a whole number from 1 to the table's largest index.\n";

constexpr const char* kNextHelp =
    "usage: primetable next A [FILE]\n"
    "\n"
    "Prints the first prime not below A, led by its index and a blank, from the table\n"
    "FILE. A is a whole number from 0 to the table's largest prime.\n";

constexpr const char* kListHelp =
    "usage: primetable list [--index] A B [FILE]\n"
    "\n"
    "Prints the primes from A to B, one a line, from the table FILE.\n"
    "A and B are whole numbers, A at most B, and B below the first prime past the\n"
    "table's largest; a range above the table's largest prime holds none.\n"
    "  --index   lead each prime by its index and a blank\n";

// What a command takes: its name, its help, how many numbers (named A, B or N), --index.
struct Command {
  const char* name;
  const char* help;
  std::vector<const char*> numberNames;
  bool takesIndex = false;
};

// A command as given: its numbers, the table file and --index.
struct Request {
  std::vector<uint32_t> numbers;
  std::vector<std::string_view> words;  // the numbers as typed
  std::string path;  // empty: none given
  bool index = false;
};

constexpr int kGoOn = -1;

bool ParseWhole(std::string_view text, uint32_t& value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  value = static_cast<uint32_t>(number);
  return number <= UINT32_MAX;
}

int Refuse(const Command& command, const std::string& message) {
  std::fprintf(stderr, "primetable %s: %s\n", command.name, message.c_str());
  return kUsageStatus;
}

// Reads the words after the command's name; kGoOn, or the exit status to end with.
int ReadRequest(const Command& command, int argc, char** argv, Request& request) {
  std::vector<std::string_view> words;
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") {
      return PrintOut(std::string("primetable ") + command.name,
                      std::string(command.help) + kDefaultTableHelp, 0);
    }
    if (command.takesIndex && word == "--index") {
      request.index = true;
    } else if (word.size() > 1 && word[0] == '-') {
      return Refuse(command, "unknown option '" + ShownArgument(word) + "'");
    } else {
      words.push_back(word);
    }
  }
  const size_t count = command.numberNames.size();
  if (words.size() < count || words.size() > count + 1) {
    std::string names = command.numberNames[0];
    if (count > 1) names += std::string(" and ") + command.numberNames[1];
    return Refuse(command, "give " + names + ", and at most a FILE");
  }
  if (words.size() > count) request.path = words[count];
  for (size_t i = 0; i < count; ++i) {
    request.words.push_back(words[i]);
    request.numbers.push_back(0);
    if (!ParseWhole(words[i], request.numbers[i])) {
      return Refuse(command, std::string(command.numberNames[i]) + " must be a whole number, not '" +
                                 ShownArgument(words[i]) + "'");
    }
  }
  return kGoOn;
}

// Number i of the request must lie from low to high; kGoOn, or the exit status.
int InRange(const Command& command, const Request& request, size_t i, uint32_t low,
            uint32_t high) {
  if (request.numbers[i] >= low && request.numbers[i] <= high) return kGoOn;
  return Refuse(command, std::string(command.numberNames[i]) + " must be a whole number from " +
                             std::to_string(low) + " to " + std::to_string(high) + ", not '" +
                             ShownArgument(request.words[i]) + "'");
}

// Opens the table read-only; a missing file is not created. A damaged table ends here with
// its report.
bool OpenNamed(const Command& command, const char* path, Table& table) {
  platform::files::Fault fault;
  if (!platform::files::Exists(path, fault)) {
    std::fprintf(stderr, "primetable %s: cannot open %s: %s\n", command.name,
                 ShownArgument(path).c_str(), std::strerror(fault.reason));
    return false;
  }
  OpenTableForReading(table, path);
  return true;
}

// The table the request names, or else the programs' own: PR.999 in the current folder
// when there is one, else the table installed with the tool.
bool OpenForQuery(const Command& command, const Request& request, Table& table) {
  if (!request.path.empty()) return OpenNamed(command, request.path.c_str(), table);
  if (platform::files::Absent(kTableFileName) && OpenInstalledTable(table)) return true;
  return OpenNamed(command, kTableFileName, table);
}

// The end of a command whose output could not be written: one line naming the error.
int OutputRefused(std::string_view who, int error) {
  std::fprintf(stderr, "%.*s: cannot write the output: %s\n", static_cast<int>(who.size()),
               who.data(), std::strerror(error));
  return 1;
}

int OutputRefused(const Command& command, int error) {
  return OutputRefused(std::string("primetable ") + command.name, error);
}

// The end of a query that met a run that misses its end point: the table is damaged.
int Damaged(const Command& command, const CheckResult& damage) {
  std::fprintf(stderr, "primetable %s: the table is damaged: %s\n", command.name,
               DescribeCheck(damage).c_str());
  return 1;
}

// The largest number that the table's list of primes is complete up to: the one before the
// first prime past its largest.
uint32_t LargestCovered(const Table& table) {
  auto next = static_cast<uint32_t>(table.LargestPrime) + 1;
  while (!IsPrime(next)) ++next;
  return next - 1;
}

// The answer's line, or the damage the query met.
int PrintAnswer(const Command& command, const QueryAnswer& answer, bool withIndex) {
  if (answer.damage.violation != Violation::kNone) return Damaged(command, answer.damage);
  OutputBuffer out(64);
  AppendLine(out, answer.point, withIndex);
  return Flush(out) ? 0 : OutputRefused(command, out.error);
}

}  // namespace

int PrintOut(std::string_view who, std::string_view text, int status) {
  OutputBuffer out(text.size());
  AppendText(out, text);
  return Flush(out) ? status : OutputRefused(who, out.error);
}

int NthCommand(int argc, char** argv) {
  const Command command{"nth", kNthHelp, {"N"}};
  Request request;
  Table table;
  if (int status = ReadRequest(command, argc, argv, request); status != kGoOn) return status;
  if (!OpenForQuery(command, request, table)) return 1;
  const auto largest = static_cast<uint32_t>(table.LargestIndex);
  if (int status = InRange(command, request, 0, 1, largest); status != kGoOn) return status;
  return PrintAnswer(command, NthPrime(table, request.numbers[0]), false);
}

int NextCommand(int argc, char** argv) {
  const Command command{"next", kNextHelp, {"A"}};
  Request request;
  Table table;
  if (int status = ReadRequest(command, argc, argv, request); status != kGoOn) return status;
  if (!OpenForQuery(command, request, table)) return 1;
  const auto largest = static_cast<uint32_t>(table.LargestPrime);
  if (int status = InRange(command, request, 0, 0, largest); status != kGoOn) return status;
  return PrintAnswer(command, FirstPrimeFrom(table, request.numbers[0]), true);
}

int ListCommand(int argc, char** argv) {
  const Command command{"list", kListHelp, {"A", "B"}, true};
  Request request;
  Table table;
  if (int status = ReadRequest(command, argc, argv, request); status != kGoOn) return status;
  if (!OpenForQuery(command, request, table)) return 1;
  if (int status = InRange(command, request, 1, 0, LargestCovered(table)); status != kGoOn) {
    return status;
  }
  if (request.numbers[0] > request.numbers[1]) {
    return Refuse(command, "A ('" + ShownArgument(request.words[0]) + "') is above B ('" +
                               ShownArgument(request.words[1]) + "')");
  }
  OutputBuffer out(kListBuffer);
  const CheckResult damage =
      WritePrimesBetween(table, request.numbers[0], request.numbers[1], request.index, out);
  // The primes of the runs that reached their ends are sound, and stand before the report.
  if (!Flush(out)) return OutputRefused(command, out.error);
  return damage.violation == Violation::kNone ? 0 : Damaged(command, damage);
}
