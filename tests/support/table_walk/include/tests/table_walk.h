#pragma once
// One query on a table file, run as the listing runs it: open, seek, then Advance to the
// end. Whatever the file holds, this must end with a listing or a fatal report, within
// bounds that follow from the number of records alone. RunQuery leaves the report to
// whatever FatalError the program links.
#include <optional>
#include <string>
#include <vector>

#include "errors/fatal_error.h"
#include "errors/errors.h"
#include "table/cursor.h"
#include "table/table.h"

/// How a query finds its first prime: by index (SeekIndex) or by number (SeekNumber).
enum class QueryKind { kByIndex, kByNumber };

struct TableQuery {
  QueryKind kind;
  double key;
};

enum class WalkEnding { kNoQuery, kListed, kFatal, kUnbounded };

struct WalkResult {
  WalkEnding ending = WalkEnding::kNoQuery;
  bool keepPrimes = true;        // false: only count them
  std::vector<double> primes;    // the primes the cursor stood on, the seek's first
  double walked = 0;             // how many
  double firstIndex = 0;         // the index the seek stood on
  bool seekReadsBounded = true;  // at most ceil(log2(records)) + 2 record reads
  bool endKeptPosition = true;   // the Advance that said false left index and prime alone
  std::string report;            // the fatal report's row
};

/// The reports a table file can lead to: a gap code beyond the gap field, no record, a
/// record that no table holds (at the open or in the walk).
inline std::string ReportText(int error, int location) {
  return "Error " + std::to_string(error) + "  at pgm-ctr: " + std::to_string(location);
}

inline bool IsTableReport(const std::string& row) {
  const auto report = ReportText;
  return row == report(kErrorIllegalCall, kAtFirstNibbleRead) ||
         row == report(kErrorIllegalCall, kAtSecondNibbleRead) ||
         row == report(kErrorBadRecordNumber, kAtRecordRead) ||
         row == report(kErrorBadRecordNumber, kAtTableOpen);
}

/// At most ceil(log2(records)) probes, counted in whole numbers: in single precision the
/// logarithm of 2^23 + 1 rounds to 23.
inline bool SeekReadsBounded(long reads, float recordCount) {
  long probes = 0;
  while (static_cast<double>(1L << probes) < recordCount) ++probes;
  return reads <= probes + 2;
}

/// Advance from the seek's prime to the end of the table. A walk longer than 501 primes
/// a record (and one more) is cut off as unbounded.
inline void WalkToTheEnd(Table& table, WalkResult& result) {
  const double limit = (static_cast<double>(table.RecordCount) + 1) * 501;
  result.firstIndex = CurrentIndex(table);
  result.ending = WalkEnding::kListed;
  for (;;) {
    if (result.keepPrimes) result.primes.push_back(CurrentPrime(table));
    if (++result.walked > limit) {
      result.ending = WalkEnding::kUnbounded;
      return;
    }
    const float index = CurrentIndex(table);
    const double prime = CurrentPrime(table);
    if (!Advance(table)) {
      result.endKeptPosition = index == CurrentIndex(table) && prime == CurrentPrime(table);
      return;
    }
  }
}

/// Seeks as the query says. A fatal report leaves by whatever FatalError throws.
inline void SeekFor(Table& table, const TableQuery& query, WalkResult& result) {
  const long readsBefore = table.recordReads;
  if (query.kind == QueryKind::kByIndex) {
    SeekIndex(table, static_cast<float>(query.key));
  } else {
    SeekNumber(table, query.key);
  }
  result.seekReadsBounded = SeekReadsBounded(table.recordReads - readsBefore, table.RecordCount);
}

inline void RunQuery(Table& table, const TableQuery& query, WalkResult& result) {
  SeekFor(table, query, result);
  WalkToTheEnd(table, result);
}

/// The queries the dialogue could make on this table: index 2 and number 3 (the whole
/// table), the last index and the last prime, and one of each kind from the seed.
inline std::vector<std::optional<TableQuery>> DialogueQueries(const Table& table,
                                                              unsigned seed) {
  std::vector<std::optional<TableQuery>> queries;
  const double lastIndex = table.LargestIndex;
  const double lastPrime = table.LargestPrime;
  if (lastIndex >= 2) {
    const double someIndex = 2 + seed % static_cast<unsigned>(lastIndex - 1);
    queries.push_back(TableQuery{QueryKind::kByIndex, 2});
    queries.push_back(TableQuery{QueryKind::kByIndex, lastIndex});
    queries.push_back(TableQuery{QueryKind::kByIndex, someIndex});
  }
  if (lastPrime >= 3) {
    double someNumber = 3 + seed % static_cast<unsigned>(lastPrime - 2);
    if ((seed & 1) != 0 && someNumber + 0.5 <= lastPrime) someNumber += 0.5;
    queries.push_back(TableQuery{QueryKind::kByNumber, 3});
    queries.push_back(TableQuery{QueryKind::kByNumber, lastPrime});
    queries.push_back(TableQuery{QueryKind::kByNumber, someNumber});
  }
  return queries;
}
