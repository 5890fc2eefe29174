#pragma once
// Writing prime table files: gap codes, records, the greedy layout and the file itself.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "table/table.h"

inline constexpr uint32_t kSmallestLimit = 3;
inline constexpr uint32_t kLargestLimit = 50'331'647;
inline constexpr int kGapNibbles = 2 * kGapBytes;
inline constexpr uint32_t kBandSize = 1u << 24;

/// The base that record r's 24-bit prime field is counted from (records from 1).
uint32_t BandBase(uint32_t record);

/// The code of an even gap from 2 to 272: one nibble up to 16, two beyond.
std::vector<uint8_t> GapCode(int gap);

/// The gap codes of one record being filled, as nibbles in nibble order.
struct RecordFill {
  std::vector<uint8_t> nibbles;
};

/// Appends the gap's code when it fits in the 500 nibbles; false leaves the fill as it was.
bool TryAddGap(RecordFill& fill, int gap);

/// The 256 bytes of a record: the two 24-bit fields (low 24 bits kept) and the nibbles.
std::array<uint8_t, kRecordBytes> EncodeRecord(uint32_t indexField, uint32_t primeField,
                                               const std::vector<uint8_t>& nibbles);

struct BuiltTable {
  std::vector<uint8_t> bytes;
  std::string error;  // empty when the table was built
};

/// Every prime up to the limit, greedily filled: each record takes the codes that fit.
BuiltTable BuildTable(uint32_t limit);
