// The search over the records and the prime cursor, on generated tables of one, two, a few
// dozen and all 8353 records, against a sieve of the test's own.
#include "table/cursor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/fake_fatal.h"
#include "tests/table_fixtures.h"
#include "tools/table_builder.h"

namespace {

constexpr uint32_t kFullTable = 0;  // the limit that stands for the generated full table

// The full list and the last small one are kept between calls, because the tests ask often and the
// sieve up to kLargestLimit is costly. There is one slot for small limits: asking for a different
// small limit replaces the contents behind a reference returned earlier.
const std::vector<uint32_t>& PrimesUpTo(uint32_t limit) {
  static std::vector<uint32_t> full;
  static std::vector<uint32_t> small;
  static uint32_t smallLimit = 0;
  if (limit == kLargestLimit) {
    if (full.empty()) full = OddPrimesUpTo(limit);
    return full;
  }
  if (smallLimit != limit) small = OddPrimesUpTo(limit);
  smallLimit = limit;
  return small;
}

// A table for one test: the full generated one, or one built for a small limit.
struct TestTable {
  // The tests declare their OpenedTable after this object, so the table is closed before the
  // folder and its file are removed.
  ScratchFolder folder;
  std::string path;
  uint32_t limit;
  explicit TestTable(uint32_t builtLimit) : limit(builtLimit) {
    if (builtLimit == kFullTable) {
      path = FullTablePath();
      // The marker 0 is replaced by the real limit, so that Primes() sieves the range the
      // generated file covers.
      limit = kLargestLimit;
    } else {
      path = folder.File("PR.999");
      WriteBytes(path, BuildTable(builtLimit).bytes);
    }
  }
  const std::vector<uint32_t>& Primes() const { return PrimesUpTo(limit); }
  // The index of the first prime not below a, and that prime.
  std::pair<float, double> FirstNotBelow(double a) const {
    // The value must not exceed the last prime, or the search ends past the list and is
    // dereferenced there; the callers skip such values. The list starts with 3, whose index is 2,
    // hence the offset: for 4 the search stops at position 1, giving index 3 and prime 5.
    const std::vector<uint32_t>& primes = Primes();
    auto found = std::lower_bound(primes.begin(), primes.end(), a,
                                  [](uint32_t p, double value) { return p < value; });
    return {static_cast<float>(found - primes.begin() + 2), *found};
  }
};

// The most records a seek may read: the probes, the lower record again, and the run.
long ReadBound(const Table& table) {
  // For 8353 records the logarithm is just over 13, so the bound is 14 + 2 = 16 reads; for a
  // single record it is 0 + 2.
  return static_cast<long>(std::ceil(std::log2(static_cast<double>(table.RecordCount)))) + 2;
}

struct CursorTest : ::testing::TestWithParam<uint32_t> {
  void SetUp() override {
    // The kept report is global to the process, so each test drops what an earlier one may have
    // left.
    fake::ForgetReport();
    if (GetParam() == kFullTable) {
      // A fatal failure in SetUp keeps the test body from running, so no test tries to open an
      // empty path.
      ASSERT_NE(FullTablePath(), "") << "PRIMESEEK_TABLE names the table";
    }
  }
};

std::string TableName(const ::testing::TestParamInfo<uint32_t>& info) {
  // GoogleTest accepts only letters, digits and underscores in these names, so the full table gets
  // a word and the others their limit, as in "UpTo5000".
  return info.param == kFullTable ? std::string("Full") : "UpTo" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Tables, CursorTest, ::testing::Values(29u, 5'000u, 100'000u, kFullTable),
                         TableName);

// Tables of two records and more: they have probes and record boundaries.
using MultiRecordTest = CursorTest;
// The limit 29 is left out: its table would fail the demand for two records that these tests start
// with.
INSTANTIATE_TEST_SUITE_P(Tables, MultiRecordTest, ::testing::Values(5'000u, 100'000u, kFullTable),
                         TableName);

TEST_P(CursorTest, TheKnownSeeksLandWhereTheyShould) {
  TestTable file(GetParam());
  OpenedTable opened(file.path);
  Table& table = opened.table;
  struct Case {
    double number;
    float index;
    double prime;
  };
  // A number between primes lands on the next prime up: 4 on 5, and 100.5 on 101, the 26th prime.
  // The last case goes back from 101 to 29, so a seek must not depend on where the cursor stood.
  const Case cases[] = {{3, 2, 3}, {4, 3, 5}, {97, 25, 97}, {100.5, 26, 101}, {29, 10, 29}};
  for (const Case& c : cases) {
    // On the table up to 29 this drops 97 and 100.5, and 29 is then its last prime.
    if (c.number > table.LargestPrime) continue;
    SCOPED_TRACE(c.number);
    SeekNumber(table, c.number);
    EXPECT_EQ(CurrentIndex(table), c.index);
    EXPECT_EQ(CurrentPrime(table), c.prime);
  }
  SeekIndex(table, 2);
  EXPECT_EQ(CurrentIndex(table), 2.0f);
  EXPECT_EQ(CurrentPrime(table), 3.0);
}

TEST_P(CursorTest, SeeksFindEveryKindOfTargetWithinTheReadBound) {
  TestTable file(GetParam());
  OpenedTable opened(file.path);
  Table& table = opened.table;
  const std::vector<uint32_t>& primes = file.Primes();
  // The sieve's list leaves out 2, which has index 1, so the last index is one more than the
  // list's length.
  ASSERT_EQ(table.LargestIndex, static_cast<float>(primes.size() + 1));
  ASSERT_EQ(table.LargestPrime, primes.back());
  std::vector<float> indices = {2, 3, table.LargestIndex - 1, table.LargestIndex};
  std::vector<double> numbers = {3, 4, table.LargestPrime - 0.5, table.LargestPrime};
  // Every record's end point, and its neighbours, for the first and last dozen records.
  for (float r = 1; r <= table.RecordCount; ++r) {
    // Jumps over the middle once the first 12 records are done: with 8353 records, r goes from 13
    // straight to 8341 and then on to the end. With 25 records or fewer nothing is skipped.
    if (r > 12 && r < table.RecordCount - 12) r = table.RecordCount - 12;
    ReadRecord(table, r);
    // One past the end index belongs to the next record, and so does the prime found from a
    // quarter above the end prime. For the last record both lie beyond the table, and the loops
    // below skip them.
    indices.insert(indices.end(), {table.held.EndIndex - 1, table.held.EndIndex, table.held.EndIndex + 1});
    numbers.insert(numbers.end(), {table.held.EndPrime - 1, table.held.EndPrime, table.held.EndPrime + 0.25});
  }
  // The seed is fixed so that a failing target comes up again on the next run.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> anyIndex(2, static_cast<int>(table.LargestIndex));
  std::uniform_real_distribution<double> anyNumber(3, table.LargestPrime);
  for (int i = 0; i < 500; ++i) {
    indices.push_back(static_cast<float>(anyIndex(random)));
    // Odd rounds ask for whole numbers, even ones for numbers with a fraction.
    numbers.push_back(i % 2 ? std::floor(anyNumber(random)) : anyNumber(random));
  }
  for (float n : indices) {
    if (n < 2 || n > table.LargestIndex) continue;
    SCOPED_TRACE(n);
    long before = table.recordReads;
    SeekIndex(table, n);
    ASSERT_EQ(CurrentIndex(table), n);
    // Index 2 is the first prime of the list, so index n stands at position n - 2.
    ASSERT_EQ(CurrentPrime(table), primes[static_cast<size_t>(n) - 2]);
    ASSERT_LE(table.recordReads - before, ReadBound(table));
  }
  for (double a : numbers) {
    if (a < 3 || a > table.LargestPrime) continue;
    SCOPED_TRACE(a);
    long before = table.recordReads;
    SeekNumber(table, a);
    ASSERT_EQ(CurrentIndex(table), file.FirstNotBelow(a).first);
    ASSERT_EQ(CurrentPrime(table), file.FirstNotBelow(a).second);
    ASSERT_LE(table.recordReads - before, ReadBound(table));
  }
}

TEST_P(CursorTest, TheLastPrimeEndsTheTable) {
  TestTable file(GetParam());
  OpenedTable opened(file.path);
  Table& table = opened.table;
  for (bool byIndex : {true, false}) {
    SCOPED_TRACE(byIndex);
    if (byIndex) {
      SeekIndex(table, table.LargestIndex);
    } else {
      SeekNumber(table, table.LargestPrime);
    }
    EXPECT_EQ(CurrentIndex(table), table.LargestIndex);
    EXPECT_EQ(CurrentPrime(table), table.LargestPrime);
    long reads = table.recordReads;
    EXPECT_FALSE(Advance(table));
    // The second call checks that the end is stable: it answers false again, still without a read
    // and without moving the cursor.
    EXPECT_FALSE(Advance(table));
    EXPECT_EQ(table.recordReads, reads);
    EXPECT_EQ(CurrentIndex(table), table.LargestIndex);
    EXPECT_EQ(CurrentPrime(table), table.LargestPrime);
  }
}

TEST_P(CursorTest, FinishEndsTheListingWithoutARead) {
  TestTable file(GetParam());
  OpenedTable opened(file.path);
  Table& table = opened.table;
  // Index 5 is the prime 11 and the step goes to 13. Even the table up to 29 has primes left after
  // that, so the false below comes from Finish and not from the end of the table.
  SeekIndex(table, 5);
  ASSERT_TRUE(Advance(table));
  double prime = CurrentPrime(table);
  Finish(table);
  long reads = table.recordReads;
  EXPECT_FALSE(Advance(table));
  EXPECT_EQ(table.recordReads, reads);
  EXPECT_EQ(CurrentPrime(table), prime);
  // A new seek starts afresh.
  SeekIndex(table, 2);
  EXPECT_EQ(CurrentPrime(table), 3.0);
  ASSERT_TRUE(Advance(table));
  EXPECT_EQ(CurrentIndex(table), 3.0f);
  EXPECT_EQ(CurrentPrime(table), 5.0);
}

TEST_P(CursorTest, WalkingFromIndexTwoYieldsEveryPrimeOnce) {
  TestTable file(GetParam());
  OpenedTable opened(file.path);
  Table& table = opened.table;
  const std::vector<uint32_t>& primes = file.Primes();
  SeekIndex(table, 2);
  long reads = table.recordReads;
  size_t walked = 0;
  size_t wrong = 0;
  do {
    // Mismatches are counted and checked once at the end, since the full table has about three
    // million primes to compare. The size test keeps a walk that runs too long from reading past
    // the list.
    if (walked < primes.size() && CurrentPrime(table) != primes[walked]) ++wrong;
    if (CurrentIndex(table) != static_cast<float>(walked + 2)) ++wrong;
    ++walked;
  } while (Advance(table));
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(walked, primes.size());
  // One read for each record after the first, none at the end.
  EXPECT_EQ(table.recordReads - reads, static_cast<long>(table.RecordCount) - 1);
}

TEST_P(MultiRecordTest, AnExactHitOnAProbeStandsOnItsEndPoint) {
  TestTable file(GetParam());
  OpenedTable opened(file.path);
  Table& table = opened.table;
  ASSERT_GE(table.RecordCount, 2.0f);
  // With 8353 records this is record 4176. It is never the last record of a table with two or
  // more, so a following record exists.
  float probe = std::floor(table.RecordCount / 2);  // the search's first probe
  ReadRecord(table, probe);
  float endIndex = table.held.EndIndex;
  double endPrime = table.held.EndPrime;
  // The end prime itself is at position endIndex - 2, so this is the one after it.
  double nextPrime = file.Primes()[static_cast<size_t>(endIndex) - 1];
  for (bool byIndex : {true, false}) {
    SCOPED_TRACE(byIndex);
    long before = table.recordReads;
    if (byIndex) {
      SeekIndex(table, endIndex);
    } else {
      SeekNumber(table, endPrime);
    }
    EXPECT_EQ(table.recordReads - before, 2);  // the probe and the following run
    EXPECT_EQ(CurrentIndex(table), endIndex);
    EXPECT_EQ(CurrentPrime(table), endPrime);
    // The cursor's prime is the end of the probed record, but the record after it is already
    // loaded with no gap taken from it yet. That is why the Advance below moves the nibble
    // position without another read.
    EXPECT_EQ(table.CurrentRecord, probe + 1);
    EXPECT_EQ(table.NibblePosition, 2.0f);
    ASSERT_TRUE(Advance(table));
    EXPECT_EQ(table.recordReads - before, 2);
    EXPECT_EQ(CurrentIndex(table), endIndex + 1);
    EXPECT_EQ(CurrentPrime(table), nextPrime);
    EXPECT_GT(table.NibblePosition, 2.0f);
  }
}

TEST_P(MultiRecordTest, SteppingAcrossARecordReadsTheNextOnce) {
  TestTable file(GetParam());
  OpenedTable opened(file.path);
  Table& table = opened.table;
  ASSERT_GE(table.RecordCount, 2.0f);
  const std::vector<uint32_t>& primes = file.Primes();
  // On the full table the step into record 2917 also crosses into the second band.
  float record = table.RecordCount > 2917 ? 2916 : table.RecordCount - 1;
  ReadRecord(table, record);
  float endIndex = table.held.EndIndex;
  // Starting one prime before the record's end makes the first step stay inside it and the second
  // cross over. The third shows that the record just read goes on serving steps without a new
  // read.
  SeekIndex(table, endIndex - 1);
  long reads = table.recordReads;
  ASSERT_TRUE(Advance(table));
  EXPECT_EQ(table.recordReads, reads);
  EXPECT_EQ(CurrentIndex(table), endIndex);
  ASSERT_TRUE(Advance(table));
  EXPECT_EQ(table.recordReads, reads + 1);
  EXPECT_EQ(table.CurrentRecord, record + 1);
  EXPECT_EQ(CurrentIndex(table), endIndex + 1);
  EXPECT_EQ(CurrentPrime(table), primes[static_cast<size_t>(endIndex) - 1]);
  ASSERT_TRUE(Advance(table));
  EXPECT_EQ(table.recordReads, reads + 1);
  EXPECT_EQ(CurrentPrime(table), primes[static_cast<size_t>(endIndex)]);
}

TEST(FullTable, HasTheKnownBoundsAndBands) {
  fake::ForgetReport();
  ASSERT_NE(FullTablePath(), "") << "PRIMESEEK_TABLE names the table";
  OpenedTable opened(FullTablePath());
  Table& table = opened.table;
  EXPECT_EQ(table.RecordCount, 8353.0f);
  EXPECT_EQ(table.LargestIndex, 3'019'815.0f);
  EXPECT_EQ(table.LargestPrime, 50'331'599.0);
  struct Case {
    float firstOfBand;
    double bandBase;
  };
  // A record counts to a band by its end prime: 2916 still ends below 16,777,216, while 2917 ends
  // at or above it.
  for (const Case& c : {Case{2917, 16'777'216}, Case{5664, 33'554'432}}) {
    SCOPED_TRACE(c.firstOfBand);
    ReadRecord(table, c.firstOfBand - 1);
    EXPECT_LT(table.held.EndPrime, c.bandBase);
    ReadRecord(table, c.firstOfBand);
    EXPECT_GE(table.held.EndPrime, c.bandBase);
  }
}

TEST(FullTable, ReadingNeverChangesTheFile) {
  fake::ForgetReport();
  ASSERT_NE(FullTablePath(), "") << "PRIMESEEK_TABLE names the table";
  std::string path = FullTablePath();
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  std::vector<uint8_t> bytes = ReadBytes(path);
  {
    // The inner block closes the table before the file is examined again, so a change made on
    // closing would show as well.
    OpenedTable opened(path);
    SeekIndex(opened.table, 1'500'000);
    for (int i = 0; i < 1000; ++i) Advance(opened.table);
    SeekNumber(opened.table, 40'000'000.5);
    Finish(opened.table);
    Advance(opened.table);
  }
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_size, before.st_size);
}

TEST(PartialRecord, TheWalkNeverEntersIt) {
  fake::ForgetReport();
  ScratchFolder folder;
  std::vector<uint8_t> bytes = BuildTable(5'000).bytes;
  ASSERT_EQ(bytes.size(), size_t{2} * kRecordBytes);
  std::vector<uint8_t> extra = BuildTable(29).bytes;
  // 200 bytes fall short of a whole record. They are the start of a genuine one, so the tail is
  // not told apart by its content, only by its length.
  bytes.insert(bytes.end(), extra.begin(), extra.begin() + 200);
  WriteBytes(folder.File("PR.999"), bytes);
  OpenedTable opened(folder.File("PR.999"));
  SeekNumber(opened.table, 4'999);
  EXPECT_EQ(CurrentPrime(opened.table), 4'999.0);
  EXPECT_FALSE(Advance(opened.table));
  EXPECT_EQ(opened.table.CurrentRecord, 3.0f);  // stepped past the two records without reading
}

TEST(DamagedTable, ARunLongerThanItsGapFieldEndsWithError5) {
  fake::ForgetReport();
  ScratchFolder folder;
  // The end point itself is consistent: from 3 at index 2, 598 steps of 2 lead to 1,199 at index
  // 600. Only the length of the run is impossible.
  auto record = EncodeRecord(600, 1'199, {});  // 600 gaps of 2 would need 600 nibbles
  WriteBytes(folder.File("PR.999"), {record.begin(), record.end()});
  // The open stands outside EXPECT_THROW: such a record must pass it, and the report must come
  // from the seek.
  OpenedTable opened(folder.File("PR.999"));
  EXPECT_THROW(SeekIndex(opened.table, 560), fake::Reported);
  EXPECT_EQ(fake::ReportRow(), "Error 5  at pgm-ctr: 130");
}

}  // namespace

namespace {

// A sound table followed by a gibibyte of zeros (sparse): the walk that leaves the sound
// records meets a record whose index field does not rise, and stops there instead of
// reading four million records.
TEST(DamagedTable, AWalkIntoRecordsThatDoNotRiseEndsWithError63AtTheRecordRead) {
  fake::ForgetReport();
  ScratchFolder folder;
  const std::string path = folder.File("PR.999");
  const std::vector<uint8_t> sound = BuildTable(5'000).bytes;
  WriteBytes(path, sound);
  // Extends the file to 2^30 bytes, which read as zeros; at 256 bytes a record that makes
  // 4,194,304 records.
  ASSERT_EQ(truncate(path.c_str(), int64_t{1} << 30), 0);
  OpenedTable opened(path);
  Table& table = opened.table;
  ASSERT_EQ(table.RecordCount, 4'194'304.0f);
  const float soundRecords = static_cast<float>(sound.size() / kRecordBytes);
  // Standing on the last sound prime, as a listing from there would.
  ReadRecord(table, soundRecords);
  // The cursor is placed by hand because a seek would first probe the middle of the table, among
  // the zeros. With the current index equal to the run's end, the next Advance has to read the
  // following record.
  table.CurrentIndex = table.RunEndIndex = table.held.EndIndex;
  const long reads = table.recordReads;
  EXPECT_THROW(Advance(table), fake::Reported);
  EXPECT_EQ(fake::ReportRow(), "Error 63  at pgm-ctr: 120");
  // One read is enough to detect the bad record, and the cursor is left on it.
  EXPECT_EQ(table.recordReads - reads, 1);
  EXPECT_EQ(table.CurrentRecord, soundRecords + 1);
}

}  // namespace
