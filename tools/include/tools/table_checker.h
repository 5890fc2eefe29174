#pragma once
// Verifying a prime table file record by record: its layout rules and the primes themselves.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sieve.h"

/// The first rule that the table breaks.
enum class Violation {
  kNone,
  kAtLeastOneRecord,  // the file holds at least one record
  kWholeRecords,      // its length is a whole number of records
  kTooManyRecords,    // at most as many records as a 24-bit index field can count
  kRising,            // index fields (and so end primes) rise from record to record
  kRunReachesEnd,     // a run's codes reach its record's end prime
  kCodesFit,          // a run's codes fit in the 500 nibbles
  kBand,              // each end prime lies in the band of its record number
  kFirstRun,          // the first run starts -1, 1, 3
  kNthPrime,          // index n holds the n-th prime
};

struct CheckResult {
  Violation violation = Violation::kNone;
  uint32_t record = 0;  // the record of the first violation, from 1; 0 for the file's length
  std::string detail;
  uint32_t records = 0;
  uint32_t largestIndex = 0;
  uint32_t largestPrime = 0;
};

/// The walk through a table, carried from record to record.
struct TableCheck {
  uint32_t records = 0;
  uint32_t number = 0;  // the record being checked
  uint32_t index = 0;
  int64_t value = -1;
  PrimeSieve sieve;
  CheckResult result;
};

/// Starts a check of a file of that many bytes; its length rules are checked at once.
TableCheck StartCheck(uint64_t fileBytes);
/// Checks the next record's 256 bytes; false at the first violation (or after it).
bool CheckNextRecord(TableCheck& check, const uint8_t* record);
/// The verdict after the last record.
CheckResult FinishCheck(TableCheck& check);

/// The whole check over a table held in memory.
CheckResult CheckTable(const std::vector<uint8_t>& bytes);

/// The detail of a run that breaks "a run's gap codes reach its record's end prime".
std::string MissedEndDetail(int64_t reached, int64_t endPrime);

/// The rule that a violation breaks, as a sentence.
const char* RuleBroken(Violation violation);

/// One line for the user: the verdict, or the record and rule of the violation.
std::string DescribeCheck(const CheckResult& result);

/// Why a file could not be checked.
enum class FileRefusal {
  kNone,
  kCannotOpen,
  kNotRegular,  // a device, a FIFO, a folder: nothing that a table can be
  kCannotRead,
};

struct FileCheck {
  FileRefusal refused = FileRefusal::kNone;
  int error = 0;  // the errno of an open or read that failed
  CheckResult result;
};

/// Checks the table file at path, reading it record by record.
FileCheck CheckTableFile(const char* path);

/// One line for the user about a file that could not be checked.
std::string DescribeRefusal(const FileCheck& check, const char* path);
