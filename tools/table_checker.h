#pragma once
// Verifying a prime table file: the six layout rules and the primes themselves.
#include <cstdint>
#include <string>
#include <vector>

/// What was found; the rule numbers are those of the table format, 1 to 6.
enum class Violation {
  kNone = 0,
  kLength = 1,     // not a whole number of records, or none
  kOrder = 2,      // index fields (and so end primes) must increase
  kRunEnd = 3,     // the run's codes must reach the record's end prime
  kCodeFit = 4,    // the codes must fit in the 500 nibbles
  kBand = 5,       // the end prime must lie in the band of its record number
  kFirstRun = 6,   // the first run starts -1, 1, 3
  kWrongPrime = 7, // an index that does not hold its prime
};

struct CheckResult {
  Violation violation = Violation::kNone;
  uint32_t record = 0;  // the record of the first violation, from 1
  std::string detail;
  uint32_t records = 0;
  uint32_t largestIndex = 0;
  uint32_t largestPrime = 0;
};

/// Checks the table file's bytes record by record and stops at the first violation.
CheckResult CheckTable(const std::vector<uint8_t>& bytes);

/// One line for the user: the verdict, or the record and rule of the violation.
std::string DescribeCheck(const CheckResult& result);
