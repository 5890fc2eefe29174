#include "table/cursor.h"

#include <cmath>

#include "errors/fatal_error.h"
#include "errors/errors.h"

namespace {

enum class SearchKind { kByIndex, kByNumber };

// The end point of the held record, by the field that the search compares.
double ProbeField(const Table& table, SearchKind kind) {
  return kind == SearchKind::kByIndex ? table.held.EndIndex : table.held.EndPrime;
}

// The key as the search compares it: an index is single precision.
double SearchKey(double key, SearchKind kind) {
  return kind == SearchKind::kByIndex ? static_cast<float>(key) : key;
}

// The binary search over the records: returns the run that holds the key, and its start point.
float FindRun(Table& table, double wanted, SearchKind kind, float& startIndex, double& startPrime) {
  float lowRecord = 0;
  float highRecord = table.RecordCount;
  while (highRecord - lowRecord > 1) {
    float probe = std::floor((highRecord + lowRecord) / 2);
    ReadRecord(table, probe);
    double field = ProbeField(table, kind);
    if (wanted == field) {
      startIndex = table.held.EndIndex;
      startPrime = table.held.EndPrime;
      return probe + 1;
    }
    if (wanted > field) {
      lowRecord = probe;
    } else {
      highRecord = probe;
    }
  }
  if (lowRecord == 0) {
    startIndex = 0;
    startPrime = -1;
    return 1;
  }
  ReadRecord(table, lowRecord);
  startIndex = table.held.EndIndex;
  startPrime = table.held.EndPrime;
  return lowRecord + 1;
}

// Finds the run holding the key; holds its record and sets RunEndIndex. Returns the run's
// start point through startIndex and startPrime.
void LocateRun(Table& table, double key, SearchKind kind, float& startIndex, double& startPrime) {
  float run = FindRun(table, SearchKey(key, kind), kind, startIndex, startPrime);
  ReadRecord(table, run);
  table.RunEndIndex = table.held.EndIndex;
}

}  // namespace

void SeekIndex(Table& table, float n) {
  float startIndex = 0;
  double startPrime = 0;
  LocateRun(table, n, SearchKind::kByIndex, startIndex, startPrime);
  table.CurrentIndex = startIndex;
  table.NibblePosition = 2;
  table.CurrentPrime = startPrime;
  while (n > table.CurrentIndex) {
    table.CurrentIndex += 1;
    table.CurrentPrime += DecodeGap(table, table.NibblePosition);
  }
}

void SeekNumber(Table& table, double a) {
  float startIndex = 0;
  double startPrime = 0;
  LocateRun(table, a, SearchKind::kByNumber, startIndex, startPrime);
  table.CurrentIndex = startIndex;
  table.CurrentPrime = startPrime;
  table.NibblePosition = 2;
  while (a > table.CurrentPrime) {
    table.CurrentIndex += 1;
    table.CurrentPrime += DecodeGap(table, table.NibblePosition);
  }
}

bool Advance(Table& table) {
  if (!(table.RunEndIndex > table.CurrentIndex)) {
    // The run is used up: the next record's gaps continue from its last prime.
    table.CurrentRecord += 1;
    if (table.CurrentRecord > table.RecordCount) return false;
    ReadRecord(table, table.CurrentRecord);
    // Index fields rise strictly. Skipping records that do not would cost a read each, for
    // as many as the file holds, with no break check in between: such a table is damaged.
    if (!(table.held.EndIndex > table.CurrentIndex)) {
      FatalError(kErrorBadRecordNumber, kAtRecordRead);
    }
    table.NibblePosition = 2;
    table.RunEndIndex = table.held.EndIndex;
  }
  table.CurrentIndex += 1;
  table.CurrentPrime += DecodeGap(table, table.NibblePosition);
  return true;
}

void Finish(Table& table) {
  table.CurrentIndex = table.RunEndIndex;
  table.CurrentRecord = table.RecordCount;
}
