#pragma once
// The prime table file: 256-byte records of two 24-bit anchors and 500 gap nibbles.
#include <array>
#include <cstdint>

#include "table/record_codec.h"
#include "platform/files.h"

inline constexpr const char* kTableFileName = "PR.999";

/// The table's call sites in the fatal report.
enum TableLocation : int {
  kAtTableOpen = 110,
  kAtRecordRead = 120,
  kAtFirstNibbleRead = 130,
  kAtSecondNibbleRead = 140,
};

struct TableRecord {
  float EndIndex = 0;
  double EndPrime = 0;
  std::array<uint8_t, kGapBytes> GapField{};
};

/// The table object: the open file, its bounds, the one held record and the cursor.
struct Table {
  platform::files::Handle file = platform::files::kNoFile;
  float RecordCount = 0;
  float LargestIndex = 0;
  double LargestPrime = 0;
  TableRecord held;
  float CurrentRecord = 0;
  // The prime cursor.
  float CurrentIndex = 0;
  double CurrentPrime = 0;
  float RunEndIndex = 0;
  float NibblePosition = 2;
  // Counts record reads, for the tests and benchmarks.
  long recordReads = 0;
};

/// Opens the table file for reading and writing (created empty when missing), sets the
/// bounds; fatal on failure, and on a file of more records than a table can hold. A link
/// that leads nowhere creates nothing and reads as an empty table.
void OpenTable(Table& table, const char* path);
/// The same for a table that is only read: opened read-only, and never created.
void OpenTableForReading(Table& table, const char* path);
/// Opens the table installed with the program, read-only, and sets the bounds; false when
/// none is installed, fatal when the one installed cannot be read.
bool OpenInstalledTable(Table& table);
/// The programs' table: PR.999 in the current folder when there is one, else the table
/// installed with the program; where neither is, PR.999 in the current folder as above.
void OpenTable(Table& table);
/// Closes the table file; the end of the process closes it too.
void CloseTable(Table& table);
/// Replaces the held record by record r (1 to 16,777,215); bytes beyond the end read as 0.
void ReadRecord(Table& table, float r);
/// Decodes the gap code at p in the held gap field and moves p past it.
int DecodeGap(Table& table, float& p);
