// primetable nth, next and list, against a sieve of the test's own, on the full table and on
// small and damaged ones.
#include "tools/table_queries.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "table/record_codec.h"
#include "tests/table_fixtures.h"
#include "tests/tool_run.h"
#include "tools/table_builder.h"
#include "tools/table_checker.h"

namespace {

const std::vector<uint32_t>& FullPrimes() {
  static const std::vector<uint32_t> primes = [] {
    std::vector<uint32_t> odd = OddPrimesUpTo(kLargestLimit);
    odd.insert(odd.begin(), 2);
    return odd;
  }();
  return primes;
}

// The lines of list from a to b, from the sieve.
std::string SieveList(uint32_t a, uint32_t b, bool withIndex) {
  const std::vector<uint32_t>& primes = FullPrimes();
  std::string text;
  auto at = std::lower_bound(primes.begin(), primes.end(), a);
  for (; at != primes.end() && *at <= b; ++at) {
    if (withIndex) text += std::to_string(at - primes.begin() + 1) + " ";
    text += std::to_string(*at) + "\n";
  }
  return text;
}

struct QueryTest : ::testing::Test {
  void SetUp() override { ASSERT_NE(FullTablePath(), "") << "PRIMESEEK_TABLE names the table"; }
};

TEST_F(QueryTest, NthAndNextAgreeWithTheSieveOnTheFullTable) {
  OpenedTable opened(FullTablePath());
  const std::vector<uint32_t>& primes = FullPrimes();
  ASSERT_EQ(opened.table.LargestIndex, static_cast<float>(primes.size()));
  std::vector<uint32_t> indices = {1, 2, 3, 4, 10, 11, 3'019'814, 3'019'815};
  std::mt19937 random(13);
  std::uniform_int_distribution<uint32_t> anyIndex(1, static_cast<uint32_t>(primes.size()));
  for (int i = 0; i < 3000; ++i) indices.push_back(anyIndex(random));
  for (uint32_t n : indices) {
    SCOPED_TRACE(n);
    const QueryAnswer got = NthPrime(opened.table, n);
    ASSERT_EQ(got.point.prime, primes[n - 1]);
    ASSERT_EQ(got.damage.violation, Violation::kNone) << DescribeCheck(got.damage);
  }
  std::vector<uint32_t> numbers = {0, 1, 2, 3, 4, 100, 16'777'213, 16'777'216, 50'331'599};
  std::uniform_int_distribution<uint32_t> anyNumber(0, primes.back());
  for (int i = 0; i < 3000; ++i) numbers.push_back(anyNumber(random));
  for (uint32_t a : numbers) {
    SCOPED_TRACE(a);
    const auto found = std::lower_bound(primes.begin(), primes.end(), a);
    const QueryAnswer got = FirstPrimeFrom(opened.table, a);
    ASSERT_EQ(got.point.prime, *found);
    ASSERT_EQ(got.point.index, static_cast<uint32_t>(found - primes.begin()) + 1);
    ASSERT_EQ(got.damage.violation, Violation::kNone) << DescribeCheck(got.damage);
  }
}

TEST_F(QueryTest, TheCommandsPrintWhatTheSieveSays) {
  ScratchFolder folder;
  const std::string table = " " + FullTablePath();
  struct Case {
    std::string arguments;
    std::string out;
  };
  const Case cases[] = {
      {"nth 1" + table, "2\n"},
      {"nth 2" + table, "3\n"},
      {"nth 1000000" + table, std::to_string(FullPrimes()[999'999]) + "\n"},
      {"nth 3019815" + table, "50331599\n"},
      {"next 0" + table, "1 2\n"},
      {"next 100" + table, "26 101\n"},
      {"next 50331599" + table, "3019815 50331599\n"},
      {"list 0 2" + table, "2\n"},
      {"list 24 28" + table, ""},
      {"list --index 90 110" + table, SieveList(90, 110, true)},
      {"list 16777000 16778000" + table, SieveList(16'777'000, 16'778'000, false)},
      {"list 50331000 50331599" + table + " --index", SieveList(50'331'000, 50'331'599, true)},
      // No prime lies between the table's last, 50331599, and 50331653.
      {"list 50331590 50331652" + table, "50331599\n"},
      {"list --index 50331600 50331652" + table, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = RunTool(folder, c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(QueryTest, ListOfTheWholeTableIsEveryPrime) {
  ScratchFolder folder;
  for (const char* index : {"", "--index "}) {
    SCOPED_TRACE(index);
    const ToolRun run =
        RunTool(folder, std::string("list ") + index + "0 50331647 " + FullTablePath());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == SieveList(0, kLargestLimit, *index != 0)) << "the lists differ";
  }
}

// The table file defaults to PR.999 in the current folder; a missing one is not created.
TEST(QueryCommands, TheDefaultTableIsPR999AndAMissingOneIsLeftMissing) {
  ScratchFolder folder;
  const ToolRun missing = RunTool(folder, "nth 5");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "primetable nth: cannot open PR.999: No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(folder.File("PR.999")));
  WriteBytes(folder.File("PR.999"), BuildTable(100).bytes);
  const ToolRun found = RunTool(folder, "nth 5");
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out, "11\n");
}

TEST(QueryCommands, MalformedAndOutOfRangeArgumentsGetOneLineAndStatus2) {
  ScratchFolder folder;
  WriteBytes(folder.File("PR.999"), BuildTable(100).bytes);  // index 25, prime 97 the largest
  struct Case {
    std::string arguments;
    std::string err;
  };
  const Case cases[] = {
      {"nth 0", "primetable nth: N must be a whole number from 1 to 25, not '0'"},
      {"nth 26", "primetable nth: N must be a whole number from 1 to 25, not '26'"},
      {"nth 4294967296", "primetable nth: N must be a whole number, not '4294967296'"},
      {"nth 1e3", "primetable nth: N must be a whole number, not '1e3'"},
      {"nth ''", "primetable nth: N must be a whole number, not ''"},
      {"nth", "primetable nth: give N, and at most a FILE"},
      {"nth 1 PR.999 more", "primetable nth: give N, and at most a FILE"},
      {"nth --index 3", "primetable nth: unknown option '--index'"},
      {"next 98", "primetable next: A must be a whole number from 0 to 97, not '98'"},
      {"next -1", "primetable next: unknown option '-1'"},
      {"next 3.5", "primetable next: A must be a whole number, not '3.5'"},
      {"list 10 101", "primetable list: B must be a whole number from 0 to 100, not '101'"},
      {"list 11 10", "primetable list: A ('11') is above B ('10')"},
      {"list 10", "primetable list: give A and B, and at most a FILE"},
      {"list x 10", "primetable list: A must be a whole number, not 'x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = RunTool(folder, c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// The same reports as the programs give, as a line on standard error.
TEST(QueryCommands, ADamagedTableGetsTheProgramsReport) {
  ScratchFolder folder;
  std::vector<uint8_t> longRun = BuildTable(29).bytes;
  longRun[0] = 0x58;  // 600 codes would need more nibbles than the record has
  longRun[1] = 0x02;
  std::vector<uint8_t> tooLong = BuildTable(29).bytes;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t length;  // -1: as the bytes are
    std::string arguments;
    std::string report;
  };
  const Case cases[] = {
      {"empty", {}, -1, "nth 2 t", "Error 63  at pgm-ctr: 120"},
      {"a run past its gap field", longRun, -1, "nth 550 t", "Error 5  at pgm-ctr: 130"},
      {"longer than a table can be", tooLong, int64_t{10} << 30, "next 5 t",
       "Error 63  at pgm-ctr: 110"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder.File("t"), c.bytes);
    if (c.length >= 0) {
      ASSERT_EQ(truncate(folder.File("t").c_str(), c.length), 0);
    }
    const ToolRun run = RunTool(folder, c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.report + "\n");
    EXPECT_EQ(run.out, "");
  }
  std::filesystem::create_directory(folder.File("folder"));
  EXPECT_EQ(RunTool(folder, "list 3 5 folder").err, "Error 75  at pgm-ctr: 110\n");
}

// One gap bit flipped in record 3 (its first code, 4, becomes 2): the run's codes no longer
// reach its end prime. A query that decodes the run reports that with status 1 and answers
// nothing from it; a list keeps the primes of the runs before it, which reached their ends.
TEST_F(QueryTest, ARunThatMissesItsEndPrimeIsReportedAsDamage) {
  ScratchFolder folder;
  std::vector<uint8_t> bytes = BuildTable(20'000).bytes;
  const uint32_t before = DecodeEndPoint(bytes.data() + kRecordBytes, 2).prime;  // 7243
  const uint32_t end = DecodeEndPoint(bytes.data() + 2 * kRecordBytes, 3).prime;
  bytes[2 * kRecordBytes + kGapFieldOffset] ^= 0x01;
  WriteBytes(folder.File("t"), bytes);
  const std::string report = ": the table is damaged: record 3: breaks \"" +
                             std::string(RuleBroken(Violation::kRunReachesEnd)) + "\": " +
                             MissedEndDetail(end - 2, end) + "\n";
  struct Case {
    std::string arguments;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"nth 1000 t", 1, "", "primetable nth" + report},
      {"nth 1368 t", 1, "", "primetable nth" + report},
      {"next 7919 t", 1, "", "primetable next" + report},
      {"list 7900 7920 t", 1, "", "primetable list" + report},
      {"list --index 7000 7300 t", 1, SieveList(7000, before, true), "primetable list" + report},
      // Record 2's run, before the damage, is sound.
      {"nth 500 t", 0, std::to_string(FullPrimes()[499]) + "\n", ""},
      {"next 7000 t", 0, SieveList(7000, 7001, true), ""},
      {"list 7000 7240 t", 0, SieveList(7000, 7240, false), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = RunTool(folder, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

// The nibble where code k (from 1) of record r's run begins.
int NibbleOfCode(const std::vector<uint8_t>& bytes, uint32_t record, uint32_t k) {
  const uint8_t* gapField = bytes.data() + size_t{record - 1} * kRecordBytes + kGapFieldOffset;
  int n = 0;
  for (uint32_t code = 1; code < k; ++code) {
    int gap = 0;
    EXPECT_EQ(DecodeGapCode(gapField, n, gap), GapRead::kDecoded);
  }
  return n;
}

// One gap code changed at a time, by bit 1 of its first nibble: the gap grows or shrinks by
// 4 (or 32), and every code keeps its length. Each query answers what the sieve says or
// reports the damage; and every query that decodes the changed run reports it, wherever in
// the run the change lies and wherever the answer does.
TEST_F(QueryTest, EveryQueryThatDecodesAChangedRunReportsIt) {
  const std::vector<uint8_t> sound = BuildTable(200'000).bytes;
  const auto records = static_cast<uint32_t>(sound.size() / kRecordBytes);
  const std::vector<uint32_t>& primes = FullPrimes();  // index n holds primes[n - 1]
  ScratchFolder folder;
  std::mt19937 random(5);
  for (int i = 0; i < 40; ++i) {
    const uint32_t r = std::uniform_int_distribution<uint32_t>(2, records)(random);
    const uint32_t start = DecodeEndPoint(sound.data() + size_t{r - 2} * kRecordBytes, r - 1).index;
    const uint32_t end = DecodeEndPoint(sound.data() + size_t{r - 1} * kRecordBytes, r).index;
    // Codes before the last: the last one's index is found at its record's end point.
    const uint32_t k = std::uniform_int_distribution<uint32_t>(1, end - start - 1)(random);
    const int n = NibbleOfCode(sound, r, k);
    std::vector<uint8_t> damaged = sound;
    damaged[size_t{r - 1} * kRecordBytes + kGapFieldOffset + n / 2] ^= n % 2 == 0 ? 0x02 : 0x20;
    SCOPED_TRACE("record " + std::to_string(r) + ", code " + std::to_string(k));
    WriteBytes(folder.File("t"), damaged);
    OpenedTable opened(folder.File("t"));
    const uint32_t changed = start + k;  // the first index whose prime the change moves
    const auto largest = static_cast<uint32_t>(opened.table.LargestIndex);
    const uint32_t anyIndex = std::uniform_int_distribution<uint32_t>(1, largest)(random);
    struct Query {
      const char* what;
      uint32_t index;
      bool reports;  // false: the sieve's answer, or the report
    };
    for (const Query& q : {Query{"the changed index", changed, true},
                           Query{"the run's first index", start + 1, true},
                           Query{"the run's last but one", end - 1, true},
                           Query{"any index", anyIndex, false}}) {
      SCOPED_TRACE(std::string(q.what) + " " + std::to_string(q.index));
      const QueryAnswer nth = NthPrime(opened.table, q.index);
      const QueryAnswer next = FirstPrimeFrom(opened.table, primes[q.index - 1]);
      for (const QueryAnswer& answer : {nth, next}) {
        if (answer.damage.violation == Violation::kNone) {
          EXPECT_FALSE(q.reports) << "answered " << answer.point.prime;
          EXPECT_EQ(answer.point.prime, primes[q.index - 1]);
          EXPECT_EQ(answer.point.index, q.index);
        } else {
          EXPECT_EQ(answer.damage.record, r) << DescribeCheck(answer.damage);
          EXPECT_EQ(answer.damage.violation, Violation::kRunReachesEnd);
        }
      }
    }
    // A list from the run before on: the earlier run's primes, then the report.
    OutputBuffer out(1 << 20);
    const CheckResult damage =
        WritePrimesBetween(opened.table, primes[start - 3], primes[end - 2], false, out);
    EXPECT_EQ(damage.record, r) << DescribeCheck(damage);
    EXPECT_EQ(std::string(out.bytes.data(), out.used),
              SieveList(primes[start - 3], primes[start - 1], false));
  }
}

// Where the table ends below the first prime past it, a range above its last prime holds none.
TEST(QueryCommands, ARangeAboveTheLargestPrimeHoldsNone) {
  ScratchFolder folder;
  struct Case {
    uint32_t limit;
    std::string arguments;
    std::string out;
  };
  const Case cases[] = {
      {1000, "list 998 1008", ""},  // 997 the largest, 1009 the next
      {1000, "list --index 1000 1008", ""},
      {1000, "list 997 1008", "997\n"},
      {1000, "list 2 2", "2\n"},
      {3373, "list 3374 3388", ""},  // one record; 3389 the next
      {3373, "list 3373 3388", "3373\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + ": " + c.arguments);
    WriteBytes(folder.File("t"), BuildTable(c.limit).bytes);
    const ToolRun run = RunTool(folder, c.arguments + " t");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

// A caller that closed descriptors 0 to 2 gets nothing written into the table: the closed
// ones stand for the null device, and the queries open the table read-only. An answer with
// no standard output to go to is not lost without a word: the command fails, with a line
// on standard error where that is open.
TEST(QueryCommands, ClosedStandardDescriptorsLeaveTheTableAloneAndAClosedOutputFails) {
  ScratchFolder folder;
  const std::vector<uint8_t> table = BuildTable(1000).bytes;
  const std::string closed = std::string(": cannot write the output: ") + std::strerror(EBADF) + "\n";
  struct Case {
    std::string arguments;
    std::string closed;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"nth 5 t", ">&-", 1, "primetable nth" + closed},
      {"nth 0 t", "2>&-", 2, ""},
      {"list 0 100 t", ">&-", 1, "primetable list" + closed},
      {"next 10 t", "<&- >&- 2>&-", 1, ""},
      {"next 10 t", "<&-", 0, ""},
      {"check t", ">&- 2>&-", 1, ""},
      {"check t", ">&-", 1, "primetable check" + closed},
      {"list 200 100 t", "<&- 2>&-", 2, ""},
      {"nth 1 t --help", ">&-", 1, "primetable nth" + closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments + " " + c.closed);
    WriteBytes(folder.File("t"), table);
    const ToolRun run = RunTool(folder, c.arguments, c.closed);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(ReadBytes(folder.File("t")) == table) << "the table was written";
  }
}

// Reading needs read access only. The superuser may write any file, so as the superuser
// the tool runs as the unprivileged user 65534, on a table in a folder it may only read.
TEST(QueryCommands, ATableTheUserCannotWriteAnswers) {
  ScratchFolder folder;
  WriteBytes(folder.File("PR.999"), BuildTable(1000).bytes);
  ASSERT_EQ(chmod(folder.File("PR.999").c_str(), 0444), 0);
  ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
  std::string tool = ToolPath();
  if (geteuid() == 0) tool = "setpriv --reuid=65534 --regid=65534 --clear-groups " + tool;
  struct Case {
    std::string arguments;
    std::string out;
  };
  const Case cases[] = {
      {"nth 168 PR.999", "997\n"},
      {"next 992", "168 997\n"},
      {"list 980 1000", "983\n991\n997\n"},
      {"check PR.999", "PR.999: sound: 1 records, largest index 168, largest prime 997\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = RunInFolder(folder, tool + " " + c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

// Output that cannot be written ends with one line naming the error, and status 1.
TEST(QueryCommands, RefusedOutputIsReportedWithStatus1) {
  ScratchFolder folder;
  WriteBytes(folder.File("t"), BuildTable(1000).bytes);
  struct Case {
    std::string arguments;
    std::string who;
  };
  const Case cases[] = {
      {"nth 5 t", "primetable nth"},
      {"next 10 t", "primetable next"},
      {"list 0 1000 t", "primetable list"},
      {"check t", "primetable check"},
      {"list --help", "primetable list"},
      {"--help", "primetable"},
      {"--version", "primetable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = RunTool(folder, c.arguments, ">/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.who + ": cannot write the output: " + std::strerror(ENOSPC) + "\n");
  }
}

TEST_F(QueryTest, AWriteRefusedInTheMiddleOfAListIsReportedOnce) {
  ScratchFolder folder;
  const ToolRun run = RunTool(folder, "list 0 50331647 " + FullTablePath(), ">/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, std::string("primetable list: cannot write the output: ") +
                         std::strerror(ENOSPC) + "\n");
}

TEST(QueryCommands, VersionIsTheProjectsOnStandardOutput) {
  ScratchFolder folder;
  const char* version = std::getenv("PRIMESEEK_VERSION");
  ASSERT_NE(version, nullptr) << "PRIMESEEK_VERSION names the project's version";
  const ToolRun run = RunTool(folder, "--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("primetable ") + version + "\n");
  EXPECT_EQ(run.err, "");
}

TEST(QueryCommands, HelpOnEachCommand) {
  ScratchFolder folder;
  for (const char* command : {"nth", "next", "list"}) {
    SCOPED_TRACE(command);
    const ToolRun run = RunTool(folder, std::string(command) + " --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind(std::string("usage: primetable ") + command, 0), 0u) << run.out;
  }
}

}  // namespace
