// Arbitrary table files through the reader, the search and the cursor: every query the
// dialogue could make on a file must end with a listing or a fatal report of the table,
// within bounds set by the number of records. The file lives in memory behind the table's
// file seam, so a file of gibibytes costs nothing, and nothing can write it.
//
// The input's first byte chooses how it makes the file. Even: the rest is the file. Odd: a
// sparse file of any length up to 2^25 records, holes reading as zeros:
//   bytes 1-4   the record count, little-endian, its low 25 bits
//   byte  5     the bytes of a trailing partial record
//   then blocks of a 3-byte record number (counted from 0, modulo the count) and up to 256
//   bytes placed at that record; a later block at the same record replaces an earlier one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "errors/fatal_error.h"
#include "table/record_codec.h"
#include "platform/files.h"
#include "tests/table_walk.h"

// The table's fatal end, linked instead of the console's: the report as an exception.
struct TableReport {
  int error;
  int location;
};

void FatalError(int error, int location) { throw TableReport{error, location}; }

namespace {

constexpr size_t kSparseHeader = 6;
constexpr size_t kPlacedNumber = 3;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The file that the input describes: its length, and the bytes placed in it by offset.
struct TableFile {
  int64_t length = 0;
  std::map<int64_t, std::string> placed;
};

TableFile theFile;

// Everything that the walk after a seek depends on.
struct CursorState {
  float record, index, runEnd, position;
  double prime;
  bool operator==(const CursorState&) const = default;
};

CursorState StateOf(const Table& table) {
  return {table.CurrentRecord, table.CurrentIndex, table.RunEndIndex, table.NibblePosition,
          table.CurrentPrime};
}

TableFile Describe(const uint8_t* data, size_t size) {
  TableFile file;
  if (size == 0 || data[0] % 2 == 0 || size < kSparseHeader) {
    const size_t skip = size == 0 ? 0 : 1;
    file.length = static_cast<int64_t>(size - skip);
    file.placed[0].assign(reinterpret_cast<const char*>(data) + skip, size - skip);
    return file;
  }
  const uint32_t count =
      (Decode24(data[1], data[2], data[3]) | uint32_t{data[4]} << 24) & 0x1FF'FFFF;
  file.length = int64_t{count} * kRecordBytes + data[5];
  for (size_t at = kSparseHeader; at + kPlacedNumber < size && count > 0;) {
    const uint32_t record = Decode24(data[at], data[at + 1], data[at + 2]) % count;
    at += kPlacedNumber;
    const size_t length = std::min<size_t>(kRecordBytes, size - at);
    file.placed[int64_t{record} * kRecordBytes].assign(reinterpret_cast<const char*>(data) + at,
                                                       length);
    at += length;
  }
  return file;
}

}  // namespace

// The file seam over theFile: what the table calls of it.
namespace platform::files {

Handle OpenOrCreate(const char*, Fault&) { return 1; }

Handle OpenForReading(const char*, Fault&) { return 1; }

// The fuzzed file is the current folder's table; nothing is installed beside the harness.
Handle OpenInstalled(const char*, Fault& fault) {
  fault = {};
  return kNoFile;
}

bool Absent(const char*) { return false; }

std::int64_t Length(Handle, Fault&) { return theFile.length; }

std::int64_t ReadAt(Handle, std::int64_t offset, std::uint8_t* bytes, std::size_t count,
                    Fault&) {
  const int64_t end = std::min(offset + static_cast<int64_t>(count), theFile.length);
  for (const auto& [start, placed] : theFile.placed) {
    const int64_t from = std::max(offset, start);
    const int64_t to = std::min<int64_t>(end, start + static_cast<int64_t>(placed.size()));
    if (from < to) std::memcpy(bytes + (from - offset), placed.data() + (from - start), to - from);
  }
  return std::max<int64_t>(end - offset, 0);
}

void Close(Handle) {}

}  // namespace platform::files

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  theFile = Describe(data, size);
  uint32_t seed = 0;
  for (size_t i = 0; i < size; ++i) seed = seed * 31 + data[i];
  Table table;
  try {
    OpenTable(table, kTableFileName);
    // The ends of the table and one query of each kind from the seed, one after another on
    // the open table as the dialogue makes them.
    std::vector<CursorState> walked;
    for (const std::optional<TableQuery>& query : DialogueQueries(table, seed)) {
      WalkResult result;
      result.keepPrimes = false;
      try {
        SeekFor(table, *query, result);
        // The walk from where an earlier seek stood was walked already: it goes the same way.
        const CursorState state = StateOf(table);
        if (std::find(walked.begin(), walked.end(), state) != walked.end()) continue;
        walked.push_back(state);
        WalkToTheEnd(table, result);
      } catch (const TableReport& report) {
        Check(IsTableReport(ReportText(report.error, report.location)));
        continue;
      }
      Check(result.ending != WalkEnding::kUnbounded);
      Check(result.seekReadsBounded && result.endKeptPosition);
    }
  } catch (const TableReport& report) {
    Check(IsTableReport(ReportText(report.error, report.location)));
  }
  CloseTable(table);
  // Freed within the input: an input that leaves more allocations than it frees is run
  // once more, to look for a leak.
  theFile = TableFile{};
  return 0;
}
