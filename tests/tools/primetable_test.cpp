/*
 * Tests a prime table's builder, its checker and the sieve by calling them directly, then the
 * primetable command by running it as a child process. The direct tests compare against a plain
 * sieve's list of odd primes, read built records back through the small decoding helpers, and
 * damage single bytes to see which rule the checker names. The command tests work in a scratch
 * folder of their own and judge exit status, messages and the names left in the folder, where a
 * leftover temporary file would show. A table built in-process serves as the expected content of
 * files the command writes. The tests that start the command directly need PRIMETABLE in the
 * environment.
 */
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codepage/shown_argument.h"
#include "tests/table_fixtures.h"
#include "tests/tool_run.h"
#include "tools/sieve.h"
#include "table/record_codec.h"
#include "tools/table_builder.h"
#include "tools/table_checker.h"

namespace {

// Record numbers count from 1, so record 7 starts at byte 6 * 256 = 1536. Nothing is
// bounds-checked: record 0 would wrap around to a huge offset.
const uint8_t* RecordAt(const std::vector<uint8_t>& bytes, uint32_t record) {
  return bytes.data() + size_t{record - 1} * kRecordBytes;
}

// The record number goes along with the bytes because the three-byte prime field cannot hold a
// prime of 2^24 or more; the number decides how many bands are added back.
EndPoint EndOf(const std::vector<uint8_t>& bytes, uint32_t record) {
  return DecodeEndPoint(RecordAt(bytes, record), record);
}

// The nibbles that the first `codes` gap codes of record r's gap field occupy.
int NibblesOfCodes(const std::vector<uint8_t>& bytes, uint32_t record, uint32_t codes) {
  // Position in nibbles, not bytes: DecodeGapCode moves it on by one or two for each code it
  // reads.
  int n = 0;
  for (uint32_t i = 0; i < codes; ++i) {
    int gap = 0;
    if (DecodeGapCode(RecordAt(bytes, record) + kGapFieldOffset, n, gap) != GapRead::kDecoded) {
      // The non-fatal macro is needed here, since gtest's ASSERT forms only work in functions
      // returning void. After the break the caller gets the position reached so far.
      ADD_FAILURE() << "record " << record << " holds a code that does not fit";
      break;
    }
  }
  return n;
}

// The number of codes in a record is its end index less the end index of the record before, with 0
// standing before record 1. A first record ending at index 10 therefore holds ten codes.
int NibblesUsed(const std::vector<uint8_t>& bytes, uint32_t record) {
  const uint32_t start = record == 1 ? 0 : EndOf(bytes, record - 1).index;
  return NibblesOfCodes(bytes, record, EndOf(bytes, record).index - start);
}

// Built on the first call and kept for the rest of the process, so the tests that walk the largest
// table share one build. They must not change it, hence the const reference.
const std::vector<uint8_t>& FullTable() {
  static const std::vector<uint8_t> bytes = BuildTable(kLargestLimit).bytes;
  return bytes;
}

// The sieve yields odd primes only and returns 0 when it has run out, so limit 2 must give an
// empty list. Limit 9 is the square of the first odd prime, and 65537, 65539 and 1000003 are
// primes that must themselves be included.
TEST(Sieve, MatchesAPlainSieveAcrossSegments) {
  for (uint32_t limit : {2u, 3u, 4u, 9u, 65'537u, 65'539u, 1'000'003u}) {
    SCOPED_TRACE(limit);
    PrimeSieve sieve = StartSieve(limit);
    std::vector<uint32_t> got;
    for (uint32_t p = NextPrime(sieve); p != 0; p = NextPrime(sieve)) got.push_back(p);
    EXPECT_EQ(got, OddPrimesUpTo(limit));
  }
}

TEST(Sieve, TrialDivisionAgreesWithThePlainSieve) {
  const std::vector<uint32_t> odd = OddPrimesUpTo(200'000);
  std::vector<uint32_t> got;
  for (uint32_t n = 0; n <= 200'000; ++n) {
    if (IsPrime(n) && n != 2) got.push_back(n);
  }
  EXPECT_EQ(got, odd);
  // 2 is checked apart because the plain sieve's list leaves it out.
  EXPECT_TRUE(IsPrime(2));
  EXPECT_TRUE(IsPrime(50'331'599));
  // The smallest factor is 7069 and the root of the product is about 7095, so a division loop that
  // stops too early would call this number prime.
  EXPECT_FALSE(IsPrime(7'069u * 7'121u));  // a product of two primes near 50331647's root
  // Its root lies just under 65536, whose square is 2^32 and wraps to 0 in 32 bits; a loop that
  // compares a 32-bit square with n would go wrong here.
  EXPECT_TRUE(IsPrime(4'294'967'291u));   // the largest below 2^32
}

// A gap is 2 + 2 * first nibble + 16 * second nibble, and a first nibble of 8 or more announces
// the second. So 16 is {7}, 18 is {8, 0}, 34 is 2 + 16 + 16 or {8, 1}, and 272 is 2 + 30 + 240 or
// {15, 15}, the largest gap that can be written.
TEST(GapCode, EveryEvenGapHasItsCode) {
  struct Case {
    int gap;
    std::vector<uint8_t> nibbles;
  };
  const Case cases[] = {{2, {0}},     {4, {1}},     {16, {7}},     {18, {8, 0}},
                        {20, {9, 0}}, {32, {15, 0}}, {34, {8, 1}}, {272, {15, 15}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    EXPECT_EQ(GapCode(c.gap), c.nibbles);
  }
}

// With 499 of 500 nibbles taken, gap 18 needs two and is refused, while 16 needs one and fills the
// field. After that even the shortest code is refused.
TEST(TryAddGap, RefusesACodeThatDoesNotFit) {
  RecordFill fill;
  for (int i = 0; i < kGapNibbles - 1; ++i) ASSERT_TRUE(TryAddGap(fill, 2));
  EXPECT_FALSE(TryAddGap(fill, 18));
  // A refused gap must leave nothing behind, not even the first half of its code.
  EXPECT_EQ(fill.nibbles.size(), size_t{kGapNibbles - 1});
  EXPECT_TRUE(TryAddGap(fill, 16));
  EXPECT_FALSE(TryAddGap(fill, 2));
}

// The walk starts at -1, so the gaps 2, 2, 2, 2, 4, 2, 4, 2, 4, 6 pass through 1, 3, 5, 7, 11, 13,
// 17, 19, 23, 29; the value 1 takes index 1, where 2 would stand. As nibbles that is 0 0 0 0 1 0 1
// 0 1 2, stored low nibble first: 00 00 01 01 21.
TEST(BuildTable, PrimesUpTo29MakeOneRecordOfTenCodesEndingAt29) {
  BuiltTable table = BuildTable(29);
  ASSERT_FALSE(table.refused);
  ASSERT_EQ(table.bytes.size(), size_t{kRecordBytes});
  const std::vector<uint8_t> head = {0x0A, 0, 0, 0x1D, 0, 0, 0x00, 0x00, 0x01, 0x01, 0x21};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), table.bytes.begin()));
  // Ten codes fill bytes 6 to 10; the rest of the gap field must be zero padding.
  EXPECT_TRUE(std::all_of(table.bytes.begin() + 11, table.bytes.end(), [](uint8_t b) { return b == 0; }));
}

// Two codes of gap 2 lead from -1 over 1 to 3, so the end index is 2 and both nibbles of the first
// gap byte are 0.
TEST(BuildTable, SmallestLimitHoldsThePrimeThree) {
  BuiltTable table = BuildTable(kSmallestLimit);
  ASSERT_EQ(table.bytes.size(), size_t{kRecordBytes});
  EXPECT_EQ(EndOf(table.bytes, 1).index, 2u);
  EXPECT_EQ(EndOf(table.bytes, 1).prime, 3u);
  EXPECT_EQ(table.bytes[6], 0x00);
}

TEST(BuildTable, FullTableHasTheKnownShape) {
  const std::vector<uint8_t>& bytes = FullTable();
  ASSERT_EQ(bytes.size(), size_t{8353} * kRecordBytes);
  EXPECT_EQ(EndOf(bytes, 8353).index, 3'019'815u);
  // The field itself holds 50331599 - 2 * 2^24 = 16777167; the two bands come back from the record
  // number 8353.
  EXPECT_EQ(EndOf(bytes, 8353).prime, 50'331'599u);
  // Record 2917 is the first to end at or above 2^24, record 5664 at or above 2^25.
  struct Case {
    uint32_t firstOfBand;
    uint32_t base;
  };
  for (const Case& c : {Case{2917, kBandSize}, Case{5664, 2 * kBandSize}}) {
    SCOPED_TRACE(c.firstOfBand);
    // A reader adds a band by record number alone, so the end primes must cross 2^24 and 2^25
    // exactly at these two records. One record more or less before the crossing would make decoded
    // primes wrong by 2^24.
    EXPECT_LT(EndOf(bytes, c.firstOfBand - 1).prime, c.base);
    EXPECT_GE(EndOf(bytes, c.firstOfBand).prime, c.base);
    EXPECT_LT(EndOf(bytes, c.firstOfBand).prime, c.base + kBandSize);
  }
}

// A record is full when the next record's first code, of one or two nibbles, would not have
// fitted: 499 used and 2 needed, or 500 used and 1 needed. The last record is left out, since it
// ends where the primes do.
TEST(BuildTable, EachRecordTakesEveryCodeThatFits) {
  const std::vector<uint8_t>& bytes = FullTable();
  uint32_t records = static_cast<uint32_t>(bytes.size() / kRecordBytes);
  for (uint32_t r = 1; r < records; ++r) {
    int used = NibblesUsed(bytes, r);
    int next = NibblesOfCodes(bytes, r + 1, 1);
    ASSERT_GT(used + next, kGapNibbles) << "record " << r << " had room for the next code";
    ASSERT_LE(used, kGapNibbles) << "record " << r;
  }
}

// Limit 16777215 ends at the prime 16777213, but in record 2917, whose number makes a reader add
// 2^24. Such a prime cannot be written there, so the build is refused. Limit 16777258 fares the
// same, as the next prime is 16777259; 33554431 meets the same rule one band higher.
TEST(BuildTable, RefusesALimitWhoseLastRecordFallsBelowItsBand) {
  for (uint32_t limit : {16'777'215u, 16'777'258u, 33'554'431u}) {
    SCOPED_TRACE(limit);
    BuiltTable table = BuildTable(limit);
    EXPECT_TRUE(table.bytes.empty());
    // Fatal, because the lines below dereference the refusal.
    ASSERT_TRUE(table.refused);
    const std::vector<uint32_t> primes = OddPrimesUpTo(limit);
    EXPECT_EQ(table.refused->endPrime, primes.back());
    EXPECT_EQ(table.refused->bandBase, BandBase(table.refused->record));
    EXPECT_LT(table.refused->endPrime, table.refused->bandBase);
    EXPECT_NE(DescribeRefusal(*table.refused).find("cannot end at"), std::string::npos);
  }
}

// Among the limits are 16777259 and 33554467, with which the last record just reaches its band,
// and the largest limit of all. Each table must pass the checker with the totals that the plain
// list of primes gives.
TEST(CheckTable, AcceptsWhatTheBuilderWrites) {
  std::vector<uint32_t> primes = OddPrimesUpTo(kLargestLimit);
  for (uint32_t limit : {3u, 29u, 5'000u, 16'771'171u, 16'777'259u, 16'777'291u, 33'553'141u,
                         33'554'467u, kLargestLimit}) {
    SCOPED_TRACE(limit);
    BuiltTable table = BuildTable(limit);
    ASSERT_FALSE(table.refused);
    CheckResult result = CheckTable(table.bytes);
    EXPECT_EQ(result.violation, Violation::kNone) << DescribeCheck(result);
    auto last = std::upper_bound(primes.begin(), primes.end(), limit) - 1;
    EXPECT_EQ(result.largestPrime, *last);
    // The list starts with 3, which has index 2. For limit 29 the last entry is at position 8,
    // giving index 10.
    EXPECT_EQ(result.largestIndex, static_cast<uint32_t>(last - primes.begin()) + 2);
    EXPECT_EQ(result.records, table.bytes.size() / kRecordBytes);
  }
}

// Each case changes one byte so that one particular rule is the first to break, and the checker
// must name that rule and that record.
TEST(CheckTable, NamesTheRecordAndTheRuleOfDamage) {
  const std::vector<uint8_t> sound = BuildTable(100'000).bytes;
  struct Case {
    const char* what;
    uint32_t record;
    int offset;  // within the record
    uint8_t value;
    Violation violation;
  };
  // Flipping the lowest bit of a gap byte changes a gap but no code's length, so the later codes
  // stay aligned. Adding 2 to byte 3 moves the end prime away from where the codes lead. Clearing
  // byte 1 drops the end index below 256, under that of record 8. The nibble 1 at byte 6 makes the
  // first gap 4 instead of 2.
  const Case cases[] = {
      {"a wrong gap", 5, 40, static_cast<uint8_t>(sound[4 * kRecordBytes + 40] ^ 0x01),
       Violation::kNthPrime},
      {"a wrong end prime", 7, 3, static_cast<uint8_t>(sound[6 * kRecordBytes + 3] + 2),
       Violation::kRunReachesEnd},
      {"a decreasing index", 9, 1, 0, Violation::kRising},
      {"a first gap of 4", 1, 6, 0x01, Violation::kFirstRun},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> damaged = sound;
    damaged[(c.record - 1) * kRecordBytes + c.offset] = c.value;
    CheckResult result = CheckTable(damaged);
    EXPECT_EQ(result.violation, c.violation) << DescribeCheck(result);
    EXPECT_EQ(result.record, c.record);
    EXPECT_EQ(DescribeCheck(result), "record " + std::to_string(c.record) + ": breaks \"" +
                                         RuleBroken(c.violation) + "\": " + result.detail);
  }
}

TEST(CheckTable, RefusesCodesThatRunPastTheGapField) {
  std::vector<uint8_t> damaged = BuildTable(100'000).bytes;
  // Every record but the last is closed with 499 or 500 nibbles used.
  int used = NibblesUsed(damaged, 3);
  ASSERT_GE(used, kGapNibbles - 1);
  // If one nibble is left over, it is padding and would decode as gap 2. Setting its top bit turns
  // it into an 8, the start of a two-nibble code whose second half lies outside the field. With
  // all 500 used, the extra code asked for below starts outside already.
  if (used == kGapNibbles - 1) damaged[2 * kRecordBytes + 6 + 249] |= 0x80;
  // One more in the end index makes the record claim one more code than it holds.
  damaged[2 * kRecordBytes] += 1;
  CheckResult result = CheckTable(damaged);
  EXPECT_EQ(result.violation, Violation::kCodesFit) << DescribeCheck(result);
  EXPECT_EQ(result.record, 3u);
}

TEST(CheckTable, RefusesALengthThatNoTableHas) {
  struct Case {
    uint64_t bytes;
    Violation violation;
    const char* detail;
  };
  // The lengths are judged as numbers, without a file: 2 * 256 - 10 = 502 is no multiple of 256,
  // and 16777216 records are one more than a three-byte number can count.
  const Case cases[] = {
      {0, Violation::kAtLeastOneRecord, "the file is empty"},
      {2 * kRecordBytes - 10, Violation::kWholeRecords, "the file is 502 bytes"},
      {uint64_t{kLargestField + 1} * kRecordBytes, Violation::kTooManyRecords,
       "the file holds 16777216"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TableCheck check = StartCheck(c.bytes);
    // Sound as a first record, with end index 2, end prime 3 and two gaps of 2, so a refusal can
    // only come from the length given to StartCheck.
    const uint8_t record[kRecordBytes] = {2, 0, 0, 3, 0, 0};
    EXPECT_FALSE(CheckNextRecord(check, record));
    const CheckResult result = FinishCheck(check);
    EXPECT_EQ(result.violation, c.violation);
    // Record 0 means that the fault belongs to the file as a whole, and the description then has
    // no record number in front.
    EXPECT_EQ(result.record, 0u);
    EXPECT_EQ(DescribeCheck(result), std::string("breaks \"") + RuleBroken(c.violation) + "\": " + c.detail);
  }
  std::vector<uint8_t> cut = BuildTable(5'000).bytes;
  cut.resize(cut.size() - 10);
  EXPECT_EQ(CheckTable(cut).violation, Violation::kWholeRecords);
}

TEST(CheckTable, RefusesAnEndPrimeOutsideItsBand) {
  // One prime a record: record 2917 ends far below 2^24.
  std::vector<uint8_t> table;
  std::vector<uint32_t> primes = OddPrimesUpTo(40'000);
  int64_t value = 1;
  for (uint32_t r = 1; r <= 2917; ++r) {
    uint32_t prime = primes[r - 1];
    // Record 1 needs two codes to get from -1 to 3; each later record holds the single gap from
    // the prime before it. Records 1 to 2916 are thus sound, and the band is the first thing to
    // fail.
    std::vector<uint8_t> nibbles = r == 1 ? std::vector<uint8_t>{0, 0} : GapCode(int(prime - value));
    auto record = EncodeRecord(r + 1, prime, nibbles);
    table.insert(table.end(), record.begin(), record.end());
    value = prime;
  }
  CheckResult result = CheckTable(table);
  EXPECT_EQ(result.violation, Violation::kBand) << DescribeCheck(result);
  EXPECT_EQ(result.record, 2917u);
}

std::vector<std::string> FilesIn(const ScratchFolder& folder, const std::string& under = "") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.File(under))) {
    names.push_back(entry.path().filename().string());
  }
  // The directory iterator gives no fixed order, and callers compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

// Starts the tool as a shell would start it in the foreground: the ending signals at their
// default, none held; its standard output goes nowhere.
pid_t SpawnWithDefaultSignals(std::vector<std::string> arguments) {
  // The pointers lead into the strings of the by-value parameter, which stay alive until the spawn
  // has returned. The list must end in a null pointer.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, ending;
  sigemptyset(&none);
  sigemptyset(&ending);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, s);
  // An ignored signal and a blocked one are both inherited by a new program, so a test run started
  // with SIGINT ignored would pass that on to the tool. The two sets take effect only through the
  // flags set below.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &ending);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  // The result is an error number, and on failure the child's number is not to be relied on, so -1
  // marks it. On success the caller has to wait for the child.
  if (posix_spawn(&child, argv[0], &files, &attributes, argv.data(), environ) != 0) child = -1;
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  return child;
}

// Polls the folder for a file whose name begins with prefix, for up to ten seconds.
bool WaitForFile(const ScratchFolder& folder, const std::string& prefix) {
  for (int i = 0; i < 100'000; ++i) {
    for (const std::string& name : FilesIn(folder)) {
      // Searching backwards from position 0 can only match at the very start, which makes this a
      // prefix test.
      if (name.rfind(prefix, 0) == 0) return true;
    }
    usleep(100);
  }
  return false;
}

TEST(PrimetableTool, BuildsAndChecksAFile) {
  ScratchFolder folder;
  std::string table = folder.File("PR.999");
  ToolRun build = RunTool(folder, "build -o " + table + " --limit 100000");
  EXPECT_EQ(build.status, 0) << build.err;
  std::vector<uint8_t> expected = BuildTable(100'000).bytes;
  EXPECT_EQ(ReadBytes(table), expected);
  ToolRun check = RunTool(folder, "check " + table);
  EXPECT_EQ(check.status, 0);
  // 9592 primes up to 100000, counting 2, so index 9592 holds the last of them.
  EXPECT_EQ(check.out, table + ": sound: " + std::to_string(expected.size() / kRecordBytes) +
                           " records, largest index 9592, largest prime 99991\n");
  // Only the table is left in the folder: no temporary file.
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"PR.999"}));
}

TEST(PrimetableTool, CheckNamesTheFaultyRecord) {
  ScratchFolder folder;
  std::vector<uint8_t> bytes = BuildTable(100'000).bytes;
  bytes[6 * kRecordBytes + 3] += 2;
  WriteBytes(folder.File("bad"), bytes);
  ToolRun check = RunTool(folder, "check " + folder.File("bad"));
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("record 7: breaks \"a run's gap codes reach its record's end prime\""),
            std::string::npos)
      << check.out;
}

// The first three limits fail as arguments, and 1e6 must not be read as 1. Limit 16777215 is in
// range and is refused only by the builder, for its band.
TEST(PrimetableTool, RefusesBadRequestsWithAMessage) {
  ScratchFolder folder;
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"build --limit 2 -o " + folder.File("t"), "limit must be a whole number from 3 to 50331647"},
      {"build --limit 50331648 -o " + folder.File("t"), "limit must be"},
      {"build --limit 1e6 -o " + folder.File("t"), "limit must be"},
      {"build --limit 16777215 -o " + folder.File("t"), "cannot end at 16777213"},
      {"build -o " + folder.File("missing/PR.999"), "cannot create a file beside"},
      {"build --bogus", "unknown or incomplete option"},
      {"check", "exactly one FILE"},
      {"check " + folder.File("absent"), "cannot read"},
      {"frobnicate", "unknown command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ToolRun run = RunTool(folder, c.arguments);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // Four of the requests name this target, and none may leave a file there.
  EXPECT_FALSE(std::filesystem::exists(folder.File("t")));
}

// The limit passes the argument check and the build fails later, so this covers a failure after
// the work has begun.
TEST(PrimetableTool, AFailedBuildLeavesTheOldFileAlone) {
  ScratchFolder folder;
  std::string table = folder.File("PR.999");
  WriteBytes(table, BuildTable(29).bytes);
  EXPECT_NE(RunTool(folder, "build --limit 16777215 -o " + table).status, 0);
  EXPECT_EQ(ReadBytes(table), BuildTable(29).bytes);
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"PR.999"}));
}

// A target that is not a regular file is left as it is, whatever its kind, also behind a link.
TEST(PrimetableTool, BuildRefusesATargetThatIsNotARegularFile) {
  ScratchFolder folder;
  ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0644), 0);
  ASSERT_EQ(mknod(folder.File("null").c_str(), S_IFCHR | 0644, makedev(1, 3)), 0)
      << "making a device node needs root, as in CI";
  std::filesystem::create_directory(folder.File("folder"));
  std::filesystem::create_symlink("fifo", folder.File("link-to-fifo"));
  for (const char* name : {"fifo", "null", "folder", "link-to-fifo"}) {
    SCOPED_TRACE(name);
    struct stat before {};
    // lstat looks at the link itself and not at what it leads to, so a link swapped for a regular
    // file would be noticed. An unchanged inode shows that nothing was renamed into its place.
    ASSERT_EQ(lstat(folder.File(name).c_str(), &before), 0);
    const ToolRun run = RunTool(folder, "build --limit 29 -o " + folder.File(name));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "primetable build: refusing to replace " + folder.File(name) +
                           ": it is not a regular file\n");
    struct stat after {};
    ASSERT_EQ(lstat(folder.File(name).c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"fifo", "folder", "link-to-fifo", "null"}));
}

TEST(PrimetableTool, BuildWritesThroughALinkAndKeepsTheModeItReplaces) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.File("tables"));
  const std::string target = folder.File("tables/PR.999");
  std::filesystem::create_symlink("tables/PR.999", folder.File("PR.999"));
  // Each round starts again from the small table, so finding the larger one afterwards proves that
  // this round wrote it.
  for (mode_t mode : {0444, 0640, 0600}) {
    SCOPED_TRACE(mode);
    WriteBytes(target, BuildTable(29).bytes);
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
    const ToolRun run = RunTool(folder, "build --limit 5000 -o " + folder.File("PR.999"));
    EXPECT_EQ(run.status, 0) << run.err;
    // Renaming a new file onto the link's own name would have turned the link into a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("PR.999")));
    EXPECT_EQ(ReadBytes(target), BuildTable(5'000).bytes);
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
  }
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"PR.999", "tables"}));
  // Both folders are listed, since a temporary file could be left beside the link or beside its
  // target.
  EXPECT_EQ(FilesIn(folder, "tables"), (std::vector<std::string>{"PR.999"}));
  std::filesystem::create_symlink("nowhere/PR.999", folder.File("dangling"));
  const ToolRun dangling = RunTool(folder, "build --limit 29 -o " + folder.File("dangling"));
  EXPECT_EQ(dangling.status, 1);
  EXPECT_NE(dangling.err.find("cannot follow the symbolic link"), std::string::npos) << dangling.err;
}

// Sent while the temporary file exists, an ending signal takes it away and ends the build.
TEST(PrimetableTool, AnEndingSignalRemovesTheTemporaryFile) {
  const char* tool = std::getenv("PRIMETABLE");
  ASSERT_NE(tool, nullptr) << "PRIMETABLE names the tool";
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    ScratchFolder folder;
    const std::string table = folder.File("PR.999");
    WriteBytes(table, BuildTable(29).bytes);
    const pid_t child = SpawnWithDefaultSignals({tool, "build", "-o", table});
    ASSERT_GT(child, 0);
    // The result is only asserted after the child has been signalled and waited for; a fatal
    // failure here would leave it running.
    const bool sawTemporary = WaitForFile(folder, "PR.999.tmp-");
    kill(child, signalNumber);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(sawTemporary) << "the build made no temporary file";
    // The tool has to die of the signal itself, not exit with a status, so that whoever started it
    // can tell it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"PR.999"}));
    EXPECT_EQ(ReadBytes(table), BuildTable(29).bytes);
  }
}

TEST(PrimetableTool, CheckRefusesWhatIsNotARegularFile) {
  ScratchFolder folder;
  ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0644), 0);
  // /dev/zero never ends, and opening a fifo for reading normally blocks until a writer comes, so
  // the kind of file must be settled before any reading. Status 2 tells a refusal from the 1 of an
  // unsound table.
  for (const std::string& path : {std::string("/dev/zero"), folder.File("fifo"), folder.path}) {
    SCOPED_TRACE(path);
    const ToolRun run = RunTool(folder, "check " + path);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "primetable check: refusing " + path + ": it is not a regular file\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(PrimetableTool, CheckOfAnEmptyFileNamesTheRuleOfAtLeastOneRecord) {
  ScratchFolder folder;
  WriteBytes(folder.File("empty"), {});
  const ToolRun run = RunTool(folder, "check " + folder.File("empty"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, folder.File("empty") +
                         ": breaks \"a table holds at least one record\": the file is empty\n");
}

// A gibibyte, sparse: a sound first record, then zeros. The check reads it a few records
// at a time, so it finds the fault at record 2 without holding the file.
TEST(PrimetableTool, CheckStreamsTheFile) {
  const char* tool = std::getenv("PRIMETABLE");
  ASSERT_NE(tool, nullptr) << "PRIMETABLE names the tool";
  ScratchFolder folder;
  const std::string table = folder.File("PR.999");
  WriteBytes(table, BuildTable(29).bytes);
  // 2^30 bytes are 4194304 whole records, a length the checker accepts, so the fault has to be
  // found in the content.
  ASSERT_EQ(truncate(table.c_str(), int64_t{1} << 30), 0);
  const pid_t child = SpawnWithDefaultSignals({tool, "check", table});
  ASSERT_GT(child, 0);
  int status = 0;
  rusage usage{};
  // wait4 reports the memory of this one child, unaffected by other children of the test process.
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  // The limit is 262144 kilobytes, or 256 MiB; holding the whole file would take 1048576.
  EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "kilobytes at most, while a whole read takes a million";
}

// A shell word of the bytes that printf makes of format (octal escapes such as \033).
std::string Printed(const std::string& format) { return "\"$(printf -- '" + format + "')\""; }

// Each message that quotes an argument or a path shows the bytes a terminal would act on
// escaped: none of them reaches standard error or standard output.
TEST(PrimetableTool, MessagesShowTheBytesOfArgumentsEscaped) {
  ScratchFolder folder;
  WriteBytes(folder.File("\x1bt"), BuildTable(1000).bytes);
  // The literal is split because a hex escape takes in every hex digit that follows, and d is one.
  std::filesystem::create_directory(folder.File("\x1b" "dir"));
  struct Case {
    std::string arguments;
    std::string shown;  // in standard error, or in standard output when the command succeeds
  };
  // An octal escape takes three digits at most, so \0332 is the escape byte followed by a 2. The
  // bytes 302 233 are the UTF-8 form of U+009B, a control character that begins a terminal
  // sequence without any escape byte.
  const Case cases[] = {
      {Printed("frob\\033[31m"), "primetable: unknown command 'frob\\x1b[31m'"},
      {"build " + Printed("-\\033]0;x\\007"), "unknown or incomplete option '-\\x1b]0;x\\x07'"},
      {"build -o t --limit " + Printed("1\\033"), "from 3 to 50331647, not '1\\x1b'"},
      {"build --limit 29 -o " + Printed("\\033x/PR.999"),
       "cannot create a file beside \\x1bx/PR.999: "},
      {"check " + Printed("\\033none"), "cannot read \\x1bnone: No such file or directory"},
      {"check " + Printed("\\033dir"), "refusing \\x1b" "dir: it is not a regular file"},
      {"check " + Printed("\\033t"), "\\x1bt: sound: 1 records"},
      {"nth " + Printed("\\302\\2332J"), "N must be a whole number, not '\\xc2\\x9b" "2J'"},
      {"nth 5 " + Printed("\\033m"), "primetable nth: cannot open \\x1bm: No such file"},
      {"next " + Printed("-\\033"), "primetable next: unknown option '-\\x1b'"},
      {"list 5 " + Printed("\\0332") + " t", "B must be a whole number, not '\\x1b" "2'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ShownArgument(c.arguments));
    const ToolRun run = RunTool(folder, c.arguments);
    // Failure output goes through ShownArgument too, so that a failing test does not itself send
    // raw control bytes to the terminal.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << ShownArgument(run.err);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << ShownArgument(run.out);
    EXPECT_NE((run.err + run.out).find(c.shown), std::string::npos)
        << ShownArgument(run.err + run.out);
  }
}

// Help is a success: status 0, with the usage text at the very start of standard output, also
// after a command's name.
TEST(PrimetableTool, HelpOnEachCommand) {
  ScratchFolder folder;
  for (const char* arguments : {"--help", "build --help", "check --help"}) {
    SCOPED_TRACE(arguments);
    ToolRun run = RunTool(folder, arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("usage: primetable", 0), 0u) << run.out;
  }
}

}  // namespace
