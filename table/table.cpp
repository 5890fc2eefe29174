#include "table/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>  // the errno mapping
#include <cmath>

#include "console/ending.h"
#include "console/errors.h"

namespace {

constexpr float kLastRecordOfFirstBand = 2916;
constexpr float kLastRecordOfSecondBand = 5663;
constexpr double kBandSize = 16'777'216;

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
  table.held.EndIndex = static_cast<float>(Decode24(bytes[0], bytes[1], bytes[2]));
  table.held.EndPrime = static_cast<double>(Decode24(bytes[3], bytes[4], bytes[5]));
  for (int i = 0; i < kGapBytes; ++i) table.held.GapField[i] = bytes[6 + i];
  if (r > kLastRecordOfFirstBand) table.held.EndPrime += kBandSize;
  if (r > kLastRecordOfSecondBand) table.held.EndPrime += kBandSize;
  table.CurrentRecord = r;
}

uint32_t Decode24(uint8_t b0, uint8_t b1, uint8_t b2) {
  return b0 + 256u * b1 + 65'536u * b2;
}

int DecodeGap(Table& table, float& p) {
  // Position p lies in gap-field byte p / 2 (from 1): its low nibble when p is even.
  int position = static_cast<int>(p);
  int byte = position / 2;
  if (byte < 1 || byte > kGapBytes) FatalError(kErrorIllegalCall, kAtFirstNibbleRead);
  uint8_t value = table.held.GapField[byte - 1];
  bool lowNibble = position % 2 == 0;
  int x = lowNibble ? value & 0xF : value >> 4;
  p += 1;
  if (x <= 7) return 2 * x + 2;
  p += 1;
  if (lowNibble) return 2 * x + 2 + 16 * (value >> 4);
  if (byte + 1 > kGapBytes) FatalError(kErrorIllegalCall, kAtSecondNibbleRead);
  return 2 * x + 2 + 16 * (table.held.GapField[byte] & 0xF);
}
int ErrorForErrno(int errnoValue, bool fileExisted) {
  switch (errnoValue) {
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kErrorAccessRefused;
    case EROFS:
      return fileExisted ? kErrorAccessRefused : kErrorWriteProtected;
    case EMFILE:
    case ENFILE:
      return kErrorNoFreeHandle;
    case ENOMEDIUM:
      return kErrorNotReady;
    case EIO:
    case EBADMSG:
    case EMEDIUMTYPE:
      return kErrorMediaFault;
    case ENXIO:
    case ENODEV:
      return kErrorDeviceFault;
    default:
      return kErrorOther;
  }
}
