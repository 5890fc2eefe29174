// Opening the table, reading and decoding records and gap codes, and the failures on the way.
#include "table/table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "table/cursor.h"
#include "table/record_codec.h"
#include "tests/fake_fatal.h"
#include "tests/table_fixtures.h"
#include "tools/table_builder.h"

namespace {

constexpr double kBand = 16'777'216;

std::vector<uint8_t> RecordBytes(uint32_t indexField, uint32_t primeField,
                                 const std::vector<uint8_t>& nibbles = {}) {
  auto record = EncodeRecord(indexField, primeField, nibbles);
  return {record.begin(), record.end()};
}

std::vector<uint8_t> Repeated(const std::vector<uint8_t>& record, int times) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < times; ++i) bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

// A one-record table whose gap field begins with the given bytes.
std::vector<uint8_t> GapFieldTable(const std::vector<uint8_t>& gapBytes) {
  std::vector<uint8_t> bytes = RecordBytes(2, 3);
  std::copy(gapBytes.begin(), gapBytes.end(), bytes.begin() + 6);
  return bytes;
}

struct TableTest : ::testing::Test {
  ScratchFolder folder;
  std::string path = folder.File("PR.999");
  void SetUp() override { fake::ForgetReport(); }
  std::string Write(const std::vector<uint8_t>& bytes) {
    WriteBytes(path, bytes);
    return path;
  }
};

TEST(Decode24, FieldsAreUnsignedLittleEndian) {
  struct Case {
    uint8_t b0, b1, b2;
    uint32_t value;
  };
  const Case cases[] = {{0xFF, 0xFF, 0xFF, 16'777'215}, {0x80, 0x00, 0x00, 128},
                        {0x00, 0x00, 0x80, 8'388'608},  {0x0A, 0x00, 0x00, 10},
                        {0x01, 0x02, 0x03, 0x030201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Decode24(c.b0, c.b1, c.b2), c.value);
  }
}

TEST_F(TableTest, OpenTakesTheBoundsFromTheLastRecord) {
  std::vector<uint8_t> bytes = RecordBytes(10, 29);
  std::vector<uint8_t> last = RecordBytes(0xFFFFFF, 0x80);
  bytes.insert(bytes.end(), last.begin(), last.end());
  OpenedTable opened(Write(bytes));
  EXPECT_EQ(opened.table.RecordCount, 2.0f);
  EXPECT_EQ(opened.table.LargestIndex, 16'777'215.0f);
  EXPECT_EQ(opened.table.LargestPrime, 128.0);
  EXPECT_EQ(opened.table.CurrentRecord, 2.0f);
  EXPECT_EQ(opened.table.recordReads, 1);
}

TEST_F(TableTest, ATrailingPartialRecordIsIgnored) {
  std::vector<uint8_t> bytes = RecordBytes(10, 29);
  std::vector<uint8_t> partial = RecordBytes(50, 229);
  bytes.insert(bytes.end(), partial.begin(), partial.begin() + 100);
  OpenedTable opened(Write(bytes));
  EXPECT_EQ(opened.table.RecordCount, 1.0f);
  EXPECT_EQ(opened.table.LargestIndex, 10.0f);
  EXPECT_EQ(opened.table.LargestPrime, 29.0);
  // Read on purpose, the partial record has its bytes and zeros beyond the end.
  ReadRecord(opened.table, 2);
  EXPECT_EQ(opened.table.held.EndIndex, 50.0f);
  EXPECT_EQ(opened.table.held.EndPrime, 229.0);
}

TEST_F(TableTest, TheWrapCorrectionFollowsTheRecordNumber) {
  OpenedTable opened(Write(Repeated(RecordBytes(1, 0x000100), 5664)));
  struct Case {
    float record;
    double endPrime;
  };
  const Case cases[] = {{1, 256}, {2916, 256}, {2917, 256 + kBand}, {5663, 256 + kBand},
                        {5664, 256 + 2 * kBand}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    ReadRecord(opened.table, c.record);
    EXPECT_EQ(opened.table.held.EndPrime, c.endPrime);
    EXPECT_EQ(opened.table.CurrentRecord, c.record);
  }
  EXPECT_EQ(opened.table.LargestPrime, 256 + 2 * kBand);
}

TEST_F(TableTest, ARecordBeyondTheEndReadsAsZeros) {
  OpenedTable opened(Write(RecordBytes(10, 29, std::vector<uint8_t>(500, 0xF))));
  for (float record : {2.0f, 3000.0f, 6000.0f}) {
    SCOPED_TRACE(record);
    ReadRecord(opened.table, record);
    EXPECT_EQ(opened.table.held.EndIndex, 0.0f);
    EXPECT_EQ(opened.table.held.EndPrime, record > 5663 ? 2 * kBand : record > 2916 ? kBand : 0);
    float p = 2;
    EXPECT_EQ(DecodeGap(opened.table, p), 2);
    EXPECT_EQ(p, 3.0f);
    EXPECT_EQ(opened.table.held.GapField, (std::array<uint8_t, kGapBytes>{}));
  }
}

TEST_F(TableTest, DecodeGapReadsOneOrTwoNibbles) {
  struct Case {
    std::vector<uint8_t> gapBytes;
    float start;
    int gap;
    float after;
  };
  const Case cases[] = {
      {{0x07}, 2, 16, 3},       // the largest one-nibble gap
      {{0x70}, 3, 16, 4},
      {{0x08}, 2, 18, 4},       // two nibbles in one byte, low first
      {{0xFF}, 2, 272, 4},
      {{0x18}, 2, 34, 4},
      {{0x80, 0x21}, 3, 34, 5}, // begins in a high nibble: the second is the next byte's low one
      {{0x80, 0x21}, 5, 6, 6},  // and the next code begins in that byte's high nibble
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    SCOPED_TRACE(c.gap);
    OpenedTable opened(Write(GapFieldTable(c.gapBytes)));
    float p = c.start;
    EXPECT_EQ(DecodeGap(opened.table, p), c.gap);
    EXPECT_EQ(p, c.after);
  }
}

TEST_F(TableTest, EveryCodeOfTheBuilderDecodesToItsGap) {
  std::vector<uint8_t> nibbles;
  std::vector<int> gaps;
  for (int gap = 2; gap <= 272; gap += 2) {
    std::vector<uint8_t> code = GapCode(gap);
    nibbles.insert(nibbles.end(), code.begin(), code.end());
    gaps.push_back(gap);
  }
  ASSERT_LE(nibbles.size(), size_t{kGapNibbles});
  OpenedTable opened(Write(RecordBytes(1, 1, nibbles)));
  float p = 2;
  for (int gap : gaps) ASSERT_EQ(DecodeGap(opened.table, p), gap);
  EXPECT_EQ(p, static_cast<float>(nibbles.size() + 2));
}

TEST_F(TableTest, ARecordEndingAtTwentyNineWalksThePrimesUpToIt) {
  std::vector<uint8_t> bytes(kRecordBytes, 0);
  const uint8_t head[] = {0x0A, 0, 0, 0x1D, 0, 0, 0x00, 0x00, 0x01, 0x01, 0x21};
  std::copy(std::begin(head), std::end(head), bytes.begin());
  OpenedTable opened(Write(bytes));
  EXPECT_EQ(opened.table.LargestIndex, 10.0f);
  EXPECT_EQ(opened.table.LargestPrime, 29.0);
  double value = -1;
  float p = 2;
  std::vector<double> values;
  for (int index = 1; index <= 10; ++index) values.push_back(value += DecodeGap(opened.table, p));
  EXPECT_EQ(values, (std::vector<double>{1, 3, 5, 7, 11, 13, 17, 19, 23, 29}));
}

TEST_F(TableTest, ACodePastTheLastNibbleIsError5) {
  struct Case {
    uint8_t lastByte;
    float start;
    const char* report;
  };
  const Case cases[] = {
      {0x00, 502, "Error 5  at pgm-ctr: 130"},  // the first nibble lies beyond byte 250
      {0x80, 501, "Error 5  at pgm-ctr: 140"},  // a two-nibble code begins in the last nibble
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    fake::ForgetReport();
    std::vector<uint8_t> bytes = RecordBytes(2, 3);
    bytes[kRecordBytes - 1] = c.lastByte;
    OpenedTable opened(Write(bytes));
    float p = c.start;
    EXPECT_THROW(DecodeGap(opened.table, p), fake::Reported);
    EXPECT_EQ(fake::ReportRow(), c.report);
  }
}

TEST_F(TableTest, CodesThatJustFitDecode) {
  std::vector<uint8_t> bytes = RecordBytes(2, 3);
  bytes[kRecordBytes - 1] = 0x38;  // low nibble 8 with high nibble 3: 18 + 48
  OpenedTable opened(Write(bytes));
  float p = 500;
  EXPECT_EQ(DecodeGap(opened.table, p), 66);
  p = 501;
  EXPECT_EQ(DecodeGap(opened.table, p), 8);
  EXPECT_EQ(p, 502.0f);
}

TEST_F(TableTest, ARecordNumberThatNoTableHoldsIsError63) {
  for (float record : {0.0f, 0.5f, -3.0f, 16'777'216.0f, 1e30f}) {
    SCOPED_TRACE(record);
    fake::ForgetReport();
    OpenedTable opened(Write(RecordBytes(10, 29)));
    EXPECT_THROW(ReadRecord(opened.table, record), fake::Reported);
    EXPECT_EQ(fake::ReportRow(), "Error 63  at pgm-ctr: 120");
  }
}

// Sparse files: a sound first record, then holes that read as zeros.
TEST_F(TableTest, AFileLongerThanATableCanBeIsError63AtTheOpen) {
  struct Case {
    int64_t bytes;
    const char* report;  // empty: it opens
  };
  const int64_t largest = int64_t{kLargestField} * kRecordBytes;
  const Case cases[] = {
      {largest, ""},
      {largest + kRecordBytes - 1, ""},  // the partial record is ignored
      {largest + kRecordBytes, "Error 63  at pgm-ctr: 110"},
      {int64_t{10} << 30, "Error 63  at pgm-ctr: 110"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    fake::ForgetReport();
    Write(BuildTable(29).bytes);
    ASSERT_EQ(truncate(path.c_str(), c.bytes), 0);
    Table table;
    if (*c.report == 0) {
      OpenTable(table, path.c_str());
      EXPECT_EQ(table.RecordCount, 16'777'215.0f);
      EXPECT_EQ(table.LargestPrime, 2.0 * kBand);
    } else {
      EXPECT_THROW(OpenTable(table, path.c_str()), fake::Reported);
      EXPECT_EQ(fake::ReportRow(), c.report);
    }
    CloseTable(table);
  }
}

// Record numbers up to one past the longest table count up exactly in single precision.
TEST_F(TableTest, TheLastRecordOfTheLongestTableEndsTheWalk) {
  Write(BuildTable(29).bytes);
  ASSERT_EQ(truncate(path.c_str(), int64_t{kLargestField} * kRecordBytes), 0);
  OpenedTable opened(path);
  Table& table = opened.table;
  table.RunEndIndex = table.CurrentIndex = 5;
  const long reads = table.recordReads;
  EXPECT_FALSE(Advance(table));
  EXPECT_EQ(table.CurrentRecord, 16'777'216.0f);
  EXPECT_EQ(table.recordReads, reads);
  EXPECT_FALSE(Advance(table));
}

TEST_F(TableTest, ARefusedReadFailsAtTheRecordRead) {
  OpenedTable opened(Write(RecordBytes(10, 29)));
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const platform::files::Handle tableFile = opened.table.file;
  opened.table.file = pipeEnds[0];  // a pipe cannot be read at an offset
  EXPECT_THROW(ReadRecord(opened.table, 1), fake::Reported);
  EXPECT_EQ(fake::ReportRow(), "Error 51  at pgm-ctr: 120");
  opened.table.file = tableFile;
  close(pipeEnds[1]);
  close(pipeEnds[0]);
}

TEST_F(TableTest, TooShortATableIsError63AtTheRecordRead) {
  struct Case {
    const char* what;
    int bytes;  // -1: no file at all
  };
  const Case cases[] = {{"missing", -1}, {"empty", 0}, {"shorter than a record", 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::ForgetReport();
    std::filesystem::remove(path);
    if (c.bytes >= 0) Write(std::vector<uint8_t>(c.bytes, 0x11));
    Table table;
    EXPECT_THROW(OpenTable(table, path.c_str()), fake::Reported);
    EXPECT_EQ(fake::ReportRow(), "Error 63  at pgm-ctr: 120");
    // A missing table is left behind empty; an existing one is left as it was.
    EXPECT_EQ(ReadBytes(path), std::vector<uint8_t>(std::max(c.bytes, 0), 0x11));
    CloseTable(table);
  }
}

TEST_F(TableTest, ADirectoryOfThatNameIsError75AtTheOpen) {
  std::filesystem::create_directory(path);
  Table table;
  EXPECT_THROW(OpenTable(table, path.c_str()), fake::Reported);
  EXPECT_EQ(fake::ReportRow(), "Error 75  at pgm-ctr: 110");
}

// A table behind a link to nothing reads as a missing one does, and nothing is created.
TEST_F(TableTest, ALinkThatLeadsNowhereIsError63AtTheRecordReadAndCreatesNothing) {
  const std::string target = folder.File("created_by_link.999");
  std::filesystem::remove(path);
  std::filesystem::create_symlink(target, path);
  Table table;
  EXPECT_THROW(OpenTable(table, path.c_str()), fake::Reported);
  EXPECT_EQ(fake::ReportRow(), "Error 63  at pgm-ctr: 120");
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  CloseTable(table);
}

// The programs' table from the current folder, where the build tree has no installed one.
TEST_F(TableTest, TheProgramsTableIsTheCurrentFoldersOrACreatedEmptyOne) {
  struct Case {
    const char* what;
    int bytes;  // -1: no file; 0: an empty one; else a table up to 1000
    const char* report;
  };
  const Case cases[] = {
      {"a table", 1000, ""},
      {"an empty file", 0, "Error 63  at pgm-ctr: 120"},
      {"none", -1, "Error 63  at pgm-ctr: 120"},
  };
  const std::filesystem::path before = std::filesystem::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::ForgetReport();
    ScratchFolder folder;
    if (c.bytes > 0) WriteBytes(folder.File("PR.999"), BuildTable(c.bytes).bytes);
    if (c.bytes == 0) WriteBytes(folder.File("PR.999"), {});
    std::filesystem::current_path(folder.path);
    Table table;
    if (*c.report == 0) {
      OpenTable(table);
      EXPECT_EQ(table.LargestPrime, 997);
    } else {
      EXPECT_THROW(OpenTable(table), fake::Reported);
      EXPECT_EQ(fake::ReportRow(), c.report);
      EXPECT_EQ(std::filesystem::file_size(folder.File("PR.999")), 0u);
    }
    CloseTable(table);
    std::filesystem::current_path(before);
  }
}

// Opens the table as an unprivileged user, since the superuser may write anything, and
// writes the report to stderr for the death test to match. The death test's child runs
// the test afresh, with a scratch folder of its own: it takes its privileges back to
// remove that folder, since it ends without the destructors.
void OpenWithoutPrivileges(const std::string& path, const std::string& folder) {
  const bool root = geteuid() == 0;
  if (root && (setegid(65534) != 0 || seteuid(65534) != 0)) _exit(3);
  fake::ForgetReport();
  Table table;
  int status = 4;
  try {
    OpenTable(table, path.c_str());
  } catch (const fake::Reported&) {
    std::fprintf(stderr, "[%s]\n", fake::ReportRow().c_str());
    status = 0;
  }
  if (root && (seteuid(0) != 0 || setegid(0) != 0)) _exit(5);
  std::filesystem::remove_all(folder);
  _exit(status);
}

TEST_F(TableTest, AFileThatCannotBeOpenedForWritingIsError75AtTheOpen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Write(RecordBytes(10, 29));
  chmod(path.c_str(), 0444);
  chmod(folder.path.c_str(), 0755);
  EXPECT_EXIT(OpenWithoutPrivileges(path, folder.path), ::testing::ExitedWithCode(0),
              "\\[Error 75  at pgm-ctr: 110\\]");
  // A missing table in a folder that may not be written cannot be created.
  std::string missing = folder.File("locked/PR.999");
  std::filesystem::create_directory(folder.File("locked"));
  chmod(folder.File("locked").c_str(), 0555);
  EXPECT_EXIT(OpenWithoutPrivileges(missing, folder.path), ::testing::ExitedWithCode(0),
              "\\[Error 75  at pgm-ctr: 110\\]");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
