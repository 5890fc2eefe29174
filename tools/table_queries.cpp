#include "tools/table_queries.h"

#include <algorithm>
#include <charconv>

#include "platform/files.h"
#include "table/cursor.h"

namespace {

// The longest line: two ten-digit numbers, a blank and the line end.
constexpr size_t kLongestLine = 22;

void MakeRoom(OutputBuffer& out, size_t bytes) {
  if (out.bytes.size() - out.used < bytes) Flush(out);
}

IndexedPrime Standing(const Table& table) {
  return {static_cast<uint32_t>(CurrentIndex(table)), static_cast<uint32_t>(CurrentPrime(table))};
}

void AppendLine(OutputBuffer& out, const IndexedPrime& point, bool withIndex) {
  MakeRoom(out, kLongestLine);
  if (withIndex) {
    AppendNumber(out, point.index);
    AppendChar(out, ' ');
  }
  AppendNumber(out, point.prime);
  AppendChar(out, '\n');
}

}  // namespace

void AppendNumber(OutputBuffer& out, uint32_t value) {
  MakeRoom(out, 10);
  char* start = out.bytes.data() + out.used;
  out.used = std::to_chars(start, start + 10, value).ptr - out.bytes.data();
}

void AppendChar(OutputBuffer& out, char c) {
  MakeRoom(out, 1);
  out.bytes[out.used++] = c;
}

void AppendText(OutputBuffer& out, std::string_view text) {
  for (char c : text) AppendChar(out, c);
}

bool Flush(OutputBuffer& out) {
  platform::files::Fault fault;
  if (!out.failed && !platform::files::WriteOutput(out.bytes.data(), out.used, fault)) {
    out.failed = true;
    out.error = fault.reason;
  }
  out.used = 0;
  return !out.failed;
}

uint32_t NthPrime(Table& table, uint32_t n) {
  if (n < 2) return 2;
  SeekIndex(table, static_cast<float>(n));
  return Standing(table).prime;
}

IndexedPrime FirstPrimeFrom(Table& table, uint32_t a) {
  if (a <= 2) return {1, 2};
  SeekNumber(table, a);
  return Standing(table);
}

void WritePrimesBetween(Table& table, uint32_t a, uint32_t b, bool withIndex, OutputBuffer& out) {
  if (a <= 2 && b >= 2) AppendLine(out, {1, 2}, withIndex);
  // Above the largest prime the search would stand past the last record, on no prime.
  if (b < 3 || a > table.LargestPrime) return;
  SeekNumber(table, std::max<uint32_t>(a, 3));
  while (CurrentPrime(table) <= b && !out.failed) {
    AppendLine(out, Standing(table), withIndex);
    if (!Advance(table)) break;
  }
}
