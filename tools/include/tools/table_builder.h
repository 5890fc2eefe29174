#pragma once
// Laying out prime table files: every prime up to a limit, each record filled greedily.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr uint32_t kSmallestLimit = 3;
inline constexpr uint32_t kLargestLimit = 50'331'647;

/// The gap codes of one record being filled, as nibbles in nibble order.
struct RecordFill {
  std::vector<uint8_t> nibbles;
};

/// Appends the gap's code when it fits in the 500 nibbles; false leaves the fill as it was.
bool TryAddGap(RecordFill& fill, int gap);

/// A limit whose last record would end below the band of its record number.
struct LastRecordBelowItsBand {
  uint32_t endPrime = 0;      // where the last record would end
  uint32_t record = 0;        // its record number
  uint32_t bandBase = 0;      // the least end prime that its band holds
  uint32_t previousEnd = 0;   // the end prime of the record before it
};

struct BuiltTable {
  std::vector<uint8_t> bytes;
  std::optional<LastRecordBelowItsBand> refused;  // set when no table was built
};

/// Every prime up to the limit, greedily filled: each record takes the codes that fit.
BuiltTable BuildTable(uint32_t limit);

/// One line for the user: why the limit cannot make a table, and which limits can.
std::string DescribeRefusal(const LastRecordBelowItsBand& refused);
