#pragma once
// Helpers of the table and tool tests: a plain sieve, the full generated table, opened
// tables; and the scratch folders and file bytes they use.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "table/table.h"
#include "tests/scratch_files.h"

/// The odd primes up to the limit, by a plain sieve of Eratosthenes over all numbers.
inline std::vector<uint32_t> OddPrimesUpTo(uint32_t limit) {
  std::vector<bool> composite(size_t{limit} + 1, false);
  std::vector<uint32_t> primes;
  for (uint64_t n = 2; n <= limit; ++n) {
    if (composite[n]) continue;
    if (n > 2) primes.push_back(static_cast<uint32_t>(n));
    for (uint64_t multiple = n * n; multiple <= limit; multiple += n) composite[multiple] = true;
  }
  return primes;
}

/// The path of the full generated table that the test environment names.
inline std::string FullTablePath() {
  const char* path = std::getenv("PRIMESEEK_TABLE");
  return path ? path : "";
}

/// A table opened from a file, closed at the end.
struct OpenedTable {
  Table table;
  explicit OpenedTable(const std::string& path) { OpenTable(table, path.c_str()); }
  ~OpenedTable() { CloseTable(table); }
  OpenedTable(const OpenedTable&) = delete;
  OpenedTable& operator=(const OpenedTable&) = delete;
};
