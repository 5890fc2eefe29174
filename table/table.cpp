#include "table/table.h"

#include <algorithm>
#include <cmath>

#include "errors/fatal_error.h"
#include "errors/errors.h"
#include "platform/files.h"

namespace files = platform::files;

namespace {

// Sets the bounds of the table just opened from its length and its last record. A table
// that is not there (a link that leads nowhere) measures as an empty one.
void MeasureTable(Table& table) {
  files::Fault fault;
  const std::int64_t length = table.file == files::kNoFile ? 0 : files::Length(table.file, fault);
  if (length < 0) FatalError(fault.error, kAtTableOpen);
  // A trailing partial record is ignored, so the search and the walk see whole records only.
  const std::int64_t records = length / kRecordBytes;
  // The index field rises strictly in 24 bits: a longer file is damaged, and record numbers
  // past it would no longer count up in single precision.
  if (records > kLargestField) FatalError(kErrorBadRecordNumber, kAtTableOpen);
  table.RecordCount = static_cast<float>(records);
  ReadRecord(table, table.RecordCount);
  table.LargestIndex = table.held.EndIndex;
  table.LargestPrime = table.held.EndPrime;
}

}  // namespace

void OpenTable(Table& table, const char* path) {
  // Opened for reading and writing and created empty when missing; nothing is ever written.
  files::Fault fault;
  table.file = files::OpenOrCreate(path, fault);
  if (fault.error != 0) FatalError(fault.error, kAtTableOpen);
  MeasureTable(table);
}

void OpenTableForReading(Table& table, const char* path) {
  files::Fault fault;
  table.file = files::OpenForReading(path, fault);
  if (table.file == files::kNoFile) FatalError(fault.error, kAtTableOpen);
  MeasureTable(table);
}

bool OpenInstalledTable(Table& table) {
  files::Fault fault;
  table.file = files::OpenInstalled(kTableFileName, fault);
  if (table.file == files::kNoFile && fault.error == 0) return false;
  if (table.file == files::kNoFile) FatalError(fault.error, kAtTableOpen);
  MeasureTable(table);
  return true;
}

void OpenTable(Table& table) {
  if (files::Absent(kTableFileName) && OpenInstalledTable(table)) return;
  OpenTable(table, kTableFileName);
}

void CloseTable(Table& table) {
  files::Close(table.file);
  table.file = files::kNoFile;
}

void ReadRecord(Table& table, float r) {
  const float whole = std::nearbyint(r);
  if (whole < 1 || whole > kLargestField) FatalError(kErrorBadRecordNumber, kAtRecordRead);
  // Bytes beyond the end of the file stay 0.
  uint8_t bytes[kRecordBytes] = {};
  const auto offset = static_cast<std::int64_t>(whole - 1) * kRecordBytes;
  files::Fault fault;
  if (files::ReadAt(table.file, offset, bytes, kRecordBytes, fault) < 0) {
    FatalError(fault.error, kAtRecordRead);
  }
  ++table.recordReads;
  const EndPoint end = DecodeEndPoint(bytes, r);
  table.held.EndIndex = static_cast<float>(end.index);
  table.held.EndPrime = static_cast<double>(end.prime);
  std::copy_n(bytes + kGapFieldOffset, kGapBytes, table.held.GapField.begin());
  table.CurrentRecord = r;
}

int DecodeGap(Table& table, float& p) {
  // Position p counts the gap field's nibbles from 2.
  int n = static_cast<int>(p) - 2;
  int gap = 0;
  switch (DecodeGapCode(table.held.GapField.data(), n, gap)) {
    case GapRead::kFirstNibbleOutside:
      FatalError(kErrorIllegalCall, kAtFirstNibbleRead);
    case GapRead::kSecondNibbleOutside:
      FatalError(kErrorIllegalCall, kAtSecondNibbleRead);
    case GapRead::kDecoded:
      break;
  }
  p = static_cast<float>(n + 2);
  return gap;
}
