#include "tools/table_queries.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/files.h"
#include "table/cursor.h"

namespace {

// The longest line: two ten-digit numbers, a blank and the line end.
constexpr size_t kLongestLine = 22;

// The buffer never grows, so it must hold at least the largest request, the 22 bytes of a line.
void MakeRoom(OutputBuffer& out, size_t bytes) {
  if (out.bytes.size() - out.used < bytes) Flush(out);
}

IndexedPrime Standing(const Table& table) {
  return {static_cast<uint32_t>(CurrentIndex(table)), static_cast<uint32_t>(CurrentPrime(table))};
}

// Walks the cursor to the last prime of the run it stands in; within a run no record is read.
void FinishRun(Table& table) {
  while (table.RunEndIndex > CurrentIndex(table)) Advance(table);
}

// With the cursor at the end of its run: none when the run reached its record's end point.
CheckResult RunEndDamage(const Table& table) {
  CheckResult damage;
  const bool reachedIndex = CurrentIndex(table) == table.RunEndIndex;
  if (reachedIndex && CurrentPrime(table) == table.held.EndPrime) return damage;
  damage.violation = Violation::kRunReachesEnd;
  damage.record = static_cast<uint32_t>(table.CurrentRecord);
  damage.detail = reachedIndex
      ? MissedEndDetail(static_cast<int64_t>(CurrentPrime(table)),
                        static_cast<int64_t>(table.held.EndPrime))
      : "its codes run past its index field " +
            std::to_string(static_cast<uint32_t>(table.RunEndIndex));
  return damage;
}

// The prime the cursor stands on, with the damage of its run, walked to its end.
QueryAnswer AnswerHere(Table& table) {
  const IndexedPrime point = Standing(table);
  FinishRun(table);
  return {point, RunEndDamage(table)};
}

// The lines of the primes up to b from where the cursor stands to its run's end, where it
// is left.
void AppendRestOfRun(Table& table, uint32_t b, bool withIndex, OutputBuffer& out) {
  while (true) {
    if (CurrentPrime(table) <= b) AppendLine(out, Standing(table), withIndex);
    if (!(table.RunEndIndex > CurrentIndex(table))) return;
    Advance(table);
  }
}

}  // namespace

void AppendLine(OutputBuffer& out, const IndexedPrime& point, bool withIndex) {
  MakeRoom(out, kLongestLine);
  if (withIndex) {
    AppendNumber(out, point.index);
    AppendChar(out, ' ');
  }
  AppendNumber(out, point.prime);
  AppendChar(out, '\n');
}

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

QueryAnswer NthPrime(Table& table, uint32_t n) {
  if (n < 2) return {{1, 2}, {}};
  SeekIndex(table, static_cast<float>(n));
  return AnswerHere(table);
}

QueryAnswer FirstPrimeFrom(Table& table, uint32_t a) {
  if (a <= 2) return {{1, 2}, {}};
  SeekNumber(table, a);
  return AnswerHere(table);
}

CheckResult WritePrimesBetween(Table& table, uint32_t a, uint32_t b, bool withIndex,
                               OutputBuffer& out) {
  if (a <= 2 && b >= 2) AppendLine(out, {1, 2}, withIndex);
  // Above the largest prime the search would stand past the last record, on no prime.
  if (b < 3 || a > table.LargestPrime) return {};
  SeekNumber(table, std::max<uint32_t>(a, 3));
  do {
    // Room for a whole run, the prime it starts from and a line for each code: its lines
    // stay in the buffer until the run is checked, and none of a damaged run is written.
    MakeRoom(out, (kGapNibbles + 1) * kLongestLine);
    const size_t runStart = out.used;
    AppendRestOfRun(table, b, withIndex, out);
    if (CheckResult damage = RunEndDamage(table); damage.violation != Violation::kNone) {
      out.used = runStart;
      return damage;
    }
  } while (CurrentPrime(table) < b && !out.failed && Advance(table));
  return {};
}
