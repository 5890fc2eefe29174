#pragma once
// The table's answers for scripts: the n-th prime, the first prime from a number, and the
// primes of a range, by the same search and cursor as the programs, each run they decode
// checked against its record's end point.
#include <cstdint>
#include <string_view>
#include <vector>

#include "table/table.h"
#include "tools/table_checker.h"

/// Output gathered in one large buffer and written in large pieces to standard output.
struct OutputBuffer {
  explicit OutputBuffer(size_t size) : bytes(size) {}
  std::vector<char> bytes;
  size_t used = 0;
  bool failed = false;  // a write was refused
  int error = 0;        // the errno of the refusal
};

void AppendNumber(OutputBuffer& out, uint32_t value);
void AppendChar(OutputBuffer& out, char c);
void AppendText(OutputBuffer& out, std::string_view text);
/// Writes out what is held; false when a write has failed.
bool Flush(OutputBuffer& out);

struct IndexedPrime {
  uint32_t index = 0;
  uint32_t prime = 0;
};

/// The prime's line: led by its index and a blank when withIndex is set.
void AppendLine(OutputBuffer& out, const IndexedPrime& point, bool withIndex);

/// A query's answer, and the damage of the table that the query met: each run that it
/// decodes is decoded whole, to its end, which must be its record's end prime. The reader
/// takes the table at its word; the queries do not.
struct QueryAnswer {
  IndexedPrime point;
  CheckResult damage;  // Violation::kNone when every run decoded reached its end prime
};

/// The n-th prime, n from 1 (the prime 2, which the table leaves out) to LargestIndex.
QueryAnswer NthPrime(Table& table, uint32_t n);

/// The first prime not below a, with its index; a at most LargestPrime.
QueryAnswer FirstPrimeFrom(Table& table, uint32_t a);

/// The primes from a to b, one a line, each led by its index and a blank when withIndex is
/// set; none when a lies above LargestPrime. A run's primes are written once the whole run
/// has reached its end prime; the walk stops at the first that misses it, whose damage it
/// returns, and at a refused write. The buffer holds at least a run's lines (11 kB).
CheckResult WritePrimesBetween(Table& table, uint32_t a, uint32_t b, bool withIndex,
                               OutputBuffer& out);
