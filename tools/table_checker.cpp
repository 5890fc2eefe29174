#include "tools/table_checker.h"

#include "tools/sieve.h"
#include "tools/table_builder.h"

namespace {

// A run can pass its start by at most 500 codes of the largest gap.
constexpr uint32_t kLongestRun = kGapNibbles * 272;

uint32_t Field24(const uint8_t* bytes) {
  return bytes[0] | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16;
}

// The state of the walk through the table, carried from record to record.
struct Walk {
  const uint8_t* record = nullptr;  // the 256 bytes of the record being walked
  uint32_t number = 0;
  uint32_t index = 0;
  int64_t value = -1;
  PrimeSieve sieve;
  CheckResult result;
};

bool Fail(Walk& walk, Violation violation, std::string detail) {
  walk.result.violation = violation;
  walk.result.record = walk.number;
  walk.result.detail = std::move(detail);
  return false;
}

int Nibble(const Walk& walk, int n) {
  uint8_t byte = walk.record[6 + n / 2];
  return n % 2 == 0 ? byte & 0xF : byte >> 4;
}

// Reads the code at nibble n (from 0) and moves n past it; false when it does not fit.
bool NextGap(Walk& walk, int& n, int& gap) {
  if (n >= kGapNibbles) return Fail(walk, Violation::kCodeFit, "its codes run past the 500th nibble");
  int x = Nibble(walk, n++);
  if (x <= 7) {
    gap = 2 * x + 2;
    return true;
  }
  if (n >= kGapNibbles) {
    return Fail(walk, Violation::kCodeFit, "a two-nibble code begins in its last nibble");
  }
  gap = 2 * x + 2 + 16 * Nibble(walk, n++);
  return true;
}

// Index 1 holds the placeholder 1, index n >= 2 the n-th prime from 3 on.
bool CheckValue(Walk& walk) {
  std::string where = "index " + std::to_string(walk.index) + " holds " + std::to_string(walk.value);
  if (walk.index == 1 && walk.value != 1) return Fail(walk, Violation::kFirstRun, where + ", not 1");
  if (walk.index < 2) return true;
  int64_t expected = NextPrime(walk.sieve);
  if (walk.value == expected) return true;
  Violation violation = walk.index == 2 ? Violation::kFirstRun : Violation::kWrongPrime;
  return Fail(walk, violation, where + ", but that prime is " + std::to_string(expected));
}

bool WalkRun(Walk& walk, uint32_t endIndex) {
  int n = 0;
  while (walk.index < endIndex) {
    int gap = 0;
    if (!NextGap(walk, n, gap)) return false;
    ++walk.index;
    walk.value += gap;
    if (!CheckValue(walk)) return false;
  }
  return true;
}

bool CheckRecord(Walk& walk) {
  uint32_t endIndex = Field24(walk.record);
  uint32_t base = BandBase(walk.number);
  int64_t endPrime = int64_t{Field24(walk.record + 3)} + base;
  if (endIndex <= walk.index) {
    return Fail(walk, Violation::kOrder, "its index field " + std::to_string(endIndex) +
                                             " does not exceed " + std::to_string(walk.index));
  }
  if (!WalkRun(walk, endIndex)) return false;
  if (walk.value < base || walk.value - base >= kBandSize) {
    return Fail(walk, Violation::kBand, "its run ends at " + std::to_string(walk.value) +
                                            ", outside its band from " + std::to_string(base));
  }
  if (walk.value != endPrime) {
    return Fail(walk, Violation::kRunEnd, "its codes reach " + std::to_string(walk.value) +
                                              ", its prime field says " + std::to_string(endPrime));
  }
  if (walk.number == 1 && endIndex < 2) {
    return Fail(walk, Violation::kFirstRun, "the first run ends before index 2");
  }
  return true;
}

}  // namespace

CheckResult CheckTable(const std::vector<uint8_t>& bytes) {
  Walk walk;
  uint32_t records = static_cast<uint32_t>(bytes.size() / kRecordBytes);
  if (bytes.empty() || bytes.size() % kRecordBytes != 0) {
    walk.number = records + 1;
    Fail(walk, Violation::kLength,
         "the file is " + std::to_string(bytes.size()) + " bytes, not a whole number of records");
    return walk.result;
  }
  walk.sieve = StartSieve(BandBase(records) + kBandSize - 1 + kLongestRun);
  for (walk.number = 1; walk.number <= records; ++walk.number) {
    walk.record = bytes.data() + size_t{walk.number - 1} * kRecordBytes;
    if (!CheckRecord(walk)) return walk.result;
  }
  walk.result.records = records;
  walk.result.largestIndex = walk.index;
  walk.result.largestPrime = static_cast<uint32_t>(walk.value);
  return walk.result;
}

std::string DescribeCheck(const CheckResult& result) {
  if (result.violation == Violation::kNone) {
    return "sound: " + std::to_string(result.records) + " records, largest index " +
           std::to_string(result.largestIndex) + ", largest prime " +
           std::to_string(result.largestPrime);
  }
  std::string rule = result.violation == Violation::kWrongPrime
                         ? "wrong prime"
                         : "rule " + std::to_string(static_cast<int>(result.violation));
  return "record " + std::to_string(result.record) + ": " + rule + ": " + result.detail;
}
