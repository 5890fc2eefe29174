#include "table/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "console/fatal.h"

namespace {

[[noreturn]] void FailAtOpen(int openErrno, const char* path) {
  struct stat status;
  bool existed = stat(path, &status) == 0;
  FatalError(ErrorForErrno(openErrno, existed), kAtTableOpen);
}

}  // namespace

void OpenTable(Table& table, const char* path) {
  // Opened for reading and writing and created empty when missing; nothing is ever written.
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) FailAtOpen(errno, path);
  table.fd = fd;
  CloseAtEnd(fd);
  struct stat status;
  if (fstat(fd, &status) != 0) FatalError(ErrorForErrno(errno, true), kAtTableOpen);
  // A trailing partial record is ignored, so the search and the walk see whole records only.
  table.RecordCount = static_cast<float>(status.st_size / kRecordBytes);
  ReadRecord(table, table.RecordCount);
  table.LargestIndex = table.held.EndIndex;
  table.LargestPrime = table.held.EndPrime;
}

void ReadRecord(Table& table, float r) {
  float whole = std::nearbyint(r);
  if (whole < 1) FatalError(kErrorBadRecordNumber, kAtRecordRead);
  uint8_t bytes[kRecordBytes] = {};
  off_t offset = static_cast<off_t>(whole - 1) * kRecordBytes;
  // Bytes beyond the end of the file stay 0.
  if (pread(table.fd, bytes, kRecordBytes, offset) < 0) {
    FatalError(ErrorForErrno(errno, true), kAtRecordRead);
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
