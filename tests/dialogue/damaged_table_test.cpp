// Damaged tables: random single-byte corruptions and truncations of a generated table.
// Every query the dialogue could make ends with a listing or a fatal report of the table,
// within bounds set by the number of records, and the file is never written. Where the
// damage leaves a sound table (the checker finds nothing), the listing is the primes.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dialogue/startup.h"
#include "platform/screen_cells.h"
#include "tests/console_fixture.h"
#include "tests/fake_console.h"
#include "tests/screen_text.h"
#include "tests/table_walk.h"
#include "tests/table_fixtures.h"
#include "tools/table_builder.h"
#include "tools/table_checker.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Damage {
  std::string what;
  Bytes bytes;
};

struct FileState {
  Bytes bytes;
  timespec modified{};
};

FileState StateOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return FileState{ReadBytes(path), status.st_mtim};
}

bool SameState(const FileState& a, const FileState& b) {
  return a.bytes == b.bytes && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec;
}

std::string Hex(unsigned value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string{kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

// Half the corruptions hit the two 24-bit fields of a record, which steer the search.
std::vector<Damage> Corruptions(const Bytes& table, int count, std::mt19937& random) {
  std::vector<Damage> damages;
  const size_t records = table.size() / kRecordBytes;
  for (int i = 0; i < count; ++i) {
    size_t at = std::uniform_int_distribution<size_t>(0, table.size() - 1)(random);
    if (i % 2 == 0) {
      at = std::uniform_int_distribution<size_t>(0, records - 1)(random) * kRecordBytes +
           std::uniform_int_distribution<size_t>(0, 5)(random);
    }
    Damage damage{"", table};
    const auto value = static_cast<uint8_t>(
        damage.bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
    damage.what = "byte " + std::to_string(at) + " from " + Hex(table[at]) + " to " + Hex(value);
    damage.bytes[at] = value;
    damages.push_back(std::move(damage));
  }
  return damages;
}

// Cuts anywhere, and cuts at record boundaries, which leave a shorter sound table.
std::vector<Damage> Truncations(const Bytes& table, int count, std::mt19937& random) {
  std::vector<Damage> damages;
  const size_t records = table.size() / kRecordBytes;
  for (int i = 0; i < count; ++i) {
    size_t length = std::uniform_int_distribution<size_t>(0, table.size() - 1)(random);
    if (i % 3 == 0) length = std::uniform_int_distribution<size_t>(1, records - 1)(random) * kRecordBytes;
    damages.push_back(Damage{"cut to " + std::to_string(length) + " bytes",
                             Bytes(table.begin(), table.begin() + static_cast<long>(length))});
  }
  return damages;
}

// The row of the fatal report on the fake console, or empty.
std::string FatalReportRow() {
  for (int line = 1; line <= platform::kLines; ++line) {
    std::string text = ScreenLineTrimmed(line);
    if (text.rfind("Error", 0) == 0) return text;
  }
  return "";
}

// Opens the file, lets choose pick a query from the table's bounds (nothing: no query),
// seeks and walks to the end.
template <typename Choose>
WalkResult WalkTable(const std::string& path, Choose choose) {
  FreshConsole();
  WalkResult result;
  Table table;
  try {
    OpenTable(table, path.c_str());
    if (const std::optional<TableQuery> query = choose(table)) RunQuery(table, *query, result);
  } catch (const fake::ProgramEnded&) {
    result.ending = WalkEnding::kFatal;
    result.report = FatalReportRow();
  }
  CloseTable(table);
  return result;
}

struct DamagedTableTest : ::testing::Test {
  static constexpr uint32_t kLimit = 200'000;

  static void SetUpTestSuite() {
    const BuiltTable built = BuildTable(kLimit);
    ASSERT_FALSE(built.refused);
    table = built.bytes;
    primes = OddPrimesUpTo(kLimit);
  }

  // Every query on the damaged file, checked; then the file must be as written.
  void CheckQueries(const Damage& damage, unsigned seed) {
    SCOPED_TRACE(damage.what);
    const std::string path = folder.File("PR.999");
    WriteBytes(path, damage.bytes);
    const FileState before = StateOf(path);
    const CheckResult check = CheckTable(damage.bytes);
    const bool sound = check.violation == Violation::kNone;
    for (size_t which = 0; which < 6; ++which) {
      const WalkResult result = WalkTable(path, [&](const Table& opened) {
        const auto queries = DialogueQueries(opened, seed);
        return which < queries.size() ? queries[which] : std::nullopt;
      });
      if (result.ending == WalkEnding::kNoQuery) break;
      SCOPED_TRACE("query " + std::to_string(which));
      ASSERT_NE(result.ending, WalkEnding::kUnbounded);
      EXPECT_TRUE(result.seekReadsBounded);
      EXPECT_TRUE(result.endKeptPosition);
      if (result.ending == WalkEnding::kFatal) {
        EXPECT_TRUE(IsTableReport(result.report)) << result.report;
        EXPECT_FALSE(sound) << "a sound table ended with " << result.report;
      } else if (sound) {
        ExpectPrimesFrom(result, check.largestIndex);
      }
    }
    EXPECT_TRUE(SameState(before, StateOf(path))) << "the table file was changed";
  }

  // The listing from the seek's index to the table's last: the primes, one by one.
  void ExpectPrimesFrom(const WalkResult& result, uint32_t largestIndex) {
    ASSERT_GE(result.firstIndex, 2);
    const auto first = static_cast<size_t>(result.firstIndex);
    ASSERT_EQ(result.primes.size(), largestIndex - first + 1);
    for (size_t k = 0; k < result.primes.size(); ++k) {
      ASSERT_EQ(result.primes[k], primes[first - 2 + k]) << "index " << first + k;
    }
  }

  static Bytes table;
  static std::vector<uint32_t> primes;
  ScratchFolder folder;
};

Bytes DamagedTableTest::table;
std::vector<uint32_t> DamagedTableTest::primes;

TEST_F(DamagedTableTest, SingleByteCorruptionsEndWithAListingOrAReport) {
  std::mt19937 random(1);
  for (const Damage& damage : Corruptions(table, 160, random)) {
    CheckQueries(damage, static_cast<unsigned>(random()));
  }
}

TEST_F(DamagedTableTest, TruncationsEndWithAListingOrAReport) {
  std::mt19937 random(2);
  for (const Damage& damage : Truncations(table, 60, random)) {
    CheckQueries(damage, static_cast<unsigned>(random()));
  }
}

TEST_F(DamagedTableTest, HostileFieldsEndWithAListingOrAReport) {
  const size_t last = table.size() - kRecordBytes;
  Bytes largestFields = table;
  for (size_t i = last; i < last + 6; ++i) largestFields[i] = 0xFF;
  Bytes longGaps = table;
  std::fill(longGaps.begin() + 6, longGaps.begin() + kRecordBytes, 0xFF);
  Bytes zeroRecords = table;
  std::fill(zeroRecords.begin() + kRecordBytes, zeroRecords.end() - kRecordBytes, 0);
  Bytes falling = table;
  for (size_t r = 0; r + 1 < table.size() / kRecordBytes; ++r) {
    falling[r * kRecordBytes + 2] = static_cast<uint8_t>(0xFF - r);
  }
  const Damage damages[] = {
      {"no bytes", {}},
      {"less than a record", Bytes(table.begin(), table.begin() + 100)},
      {"last end point 16,777,215 and 16,777,215", largestFields},
      {"first record's gaps all 272 (two-nibble codes to the end)", longGaps},
      {"middle records all zero", zeroRecords},
      {"index fields falling", falling},
  };
  unsigned seed = 7;
  for (const Damage& damage : damages) CheckQueries(damage, seed++);
}

// The whole program on damaged tables: both queries with their listings paged through,
// fed keys until the input runs out. It ends (the fake ends it at the end of input),
// with a report of the table if any, and the file unchanged.
TEST(DamagedTableDialogueTest, TheProgramEndsWithAListingOrAReport) {
  const BuiltTable built = BuildTable(20'000);
  ASSERT_FALSE(built.refused);
  std::mt19937 random(3);
  ScratchFolder folder;
  const std::string path = folder.File("PR.999");
  std::vector<Damage> damages = Corruptions(built.bytes, 30, random);
  for (Damage& cut : Truncations(built.bytes, 10, random)) damages.push_back(std::move(cut));
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    WriteBytes(path, damage.bytes);
    const FileState before = StateOf(path);
    FreshConsole();
    for (const char* query : {"1", "2\r", "2", "3\r"}) {
      fake::Type(query);
      if (query[1] == '\r') {
        for (int page = 0; page < 40; ++page) fake::Type("\r");
      }
    }
    Dialogue dialogue;
    EXPECT_THROW(RunProgram(dialogue, path.c_str()), fake::ProgramEnded);
    const std::string report = FatalReportRow();
    EXPECT_TRUE(report.empty() || IsTableReport(report)) << report;
    EXPECT_TRUE(fake::Restored());
    EXPECT_TRUE(SameState(before, StateOf(path))) << "the table file was changed";
  }
}

}  // namespace
