#pragma once
// The prime table file: 256-byte records of two 24-bit anchors and 500 gap nibbles.
#include <array>
#include <cstdint>

inline constexpr int kRecordBytes = 256;
inline constexpr int kGapBytes = 250;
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
  int fd = -1;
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

/// Opens the table file (created empty when missing), sets the bounds; fatal on failure.
void OpenTable(Table& table, const char* path = kTableFileName);
/// Replaces the held record by record r (from 1); bytes beyond the end read as 0.
void ReadRecord(Table& table, float r);
/// The error number for a failed open or read, from errno and whether the file existed.
int ErrorForErrno(int errnoValue, bool fileExisted);
uint32_t Decode24(uint8_t b0, uint8_t b1, uint8_t b2);
/// Decodes the gap code at p in the held gap field and moves p past it.
int DecodeGap(Table& table, float& p);
