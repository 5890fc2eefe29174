#pragma once
// Helpers of the table and tool tests: a plain sieve, scratch folders, file bytes, opened tables.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "errors/fatal_error.h"
#include "errors/errors.h"
#include "console/output.h"
#include "table/table.h"
#include "tests/console_fixture.h"
#include "tests/fake_console.h"
#include "tests/screen_text.h"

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

/// A fresh folder under the temporary folder, removed with everything in it at the end.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tabletest-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~ScratchFolder() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name) const { return path + "/" + name; }
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The path of the full generated table that the test environment names.
inline std::string FullTablePath() {
  const char* path = std::getenv("PRIMESEEK_TABLE");
  return path ? path : "";
}

/// The screen row that holds the fatal report, without trailing blanks; empty when none.
inline std::string ReportRow() {
  for (int line = 1; line <= platform::kLines; ++line) {
    std::string row = ScreenLineTrimmed(line);
    if (row.rfind("Error", 0) == 0) return row;
  }
  return "";
}

/// A table opened from a file, closed at the end.
struct OpenedTable {
  Table table;
  explicit OpenedTable(const std::string& path) { OpenTable(table, path.c_str()); }
  ~OpenedTable() { CloseTable(table); }
  OpenedTable(const OpenedTable&) = delete;
  OpenedTable& operator=(const OpenedTable&) = delete;
};
