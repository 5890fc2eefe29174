/*
 * Verifies a prime table by decoding its gap codes and comparing the value at each index with a
 * sieve that runs in step. StartCheck judges the length, CheckNextRecord takes the records in file
 * order, and FinishCheck hands out the result; bytes in memory and a file read in blocks both go
 * through these three. TableCheck carries index, value and sieve position from one record to the
 * next, so no record may be skipped or fed twice. The first violation ends the check. A file that
 * cannot be opened or read is reported apart, as a refusal.
 */
#include "tools/table_checker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codepage/shown_argument.h"
#include "platform/files.h"
#include "table/record_codec.h"

namespace {

// Records read at a time: memory stays the same whatever the file's length.
constexpr size_t kRecordsPerRead = 64;

// A run can pass its start by at most 500 codes of the largest gap.
constexpr uint32_t kLongestRun = kGapNibbles * kLargestGap;

// Returns false in every case, so a caller can note the violation and stop in one statement. The
// record comes from check.number, which CheckNextRecord therefore raises before it tests anything.
bool Fail(TableCheck& check, Violation violation, std::string detail) {
  check.result.violation = violation;
  check.result.record = check.number;
  check.result.detail = std::move(detail);
  return false;
}

// Index 1 holds the placeholder 1, index n >= 2 the n-th prime from 3 on.
bool CheckValue(TableCheck& check) {
  const std::string where =
      "index " + std::to_string(check.index) + " holds " + std::to_string(check.value);
  if (check.index == 1 && check.value != 1) return Fail(check, Violation::kFirstRun, where + ", not 1");
  if (check.index < 2) return true;
  // Each index from 2 on draws exactly one prime, which keeps the sieve in step with the index:
  // index 2 draws 3, index 3 draws 5.
  const int64_t expected = NextPrime(check.sieve);
  if (check.value == expected) return true;
  // Index 2 still belongs to the fixed start, so a 5 there breaks kFirstRun, while a 7 at index 3
  // breaks kNthPrime.
  const Violation violation = check.index == 2 ? Violation::kFirstRun : Violation::kNthPrime;
  return Fail(check, violation, where + ", but that prime is " + std::to_string(expected));
}

// The index field, not the nibbles, says where the run ends: from index 100 to an end index of 103
// three codes are read and whatever follows them is not looked at. An index field that is far too
// large stops at the 500th nibble at the latest.
bool WalkRun(TableCheck& check, const uint8_t* gapField, uint32_t endIndex) {
  int n = 0;
  while (check.index < endIndex) {
    int gap = 0;
    switch (DecodeGapCode(gapField, n, gap)) {
      case GapRead::kFirstNibbleOutside:
        return Fail(check, Violation::kCodesFit, "its codes run past the 500th nibble");
      case GapRead::kSecondNibbleOutside:
        return Fail(check, Violation::kCodesFit, "a two-nibble code begins in its last nibble");
      case GapRead::kDecoded:
        break;
    }
    ++check.index;
    check.value += gap;
    if (!CheckValue(check)) return false;
  }
  return true;
}

// Expects the run already walked to its index field. The band is tested first, so a run that
// leaves its band is reported as kBand even when it also misses the prime field.
bool CheckRunEnd(TableCheck& check, const EndPoint& end) {
  const uint32_t base = BandBase(check.number);
  // The base itself lies in the band; base + 16777216 is the first value above it.
  if (check.value < base || check.value - base >= kBandSize) {
    return Fail(check, Violation::kBand, "its run ends at " + std::to_string(check.value) +
                                             ", outside its band from " + std::to_string(base));
  }
  if (check.value != end.prime) {
    return Fail(check, Violation::kRunReachesEnd, MissedEndDetail(check.value, end.prime));
  }
  // An index field of 1 passes the rising test but ends the run on the placeholder, before the 3
  // at index 2 is compared.
  if (check.number == 1 && end.index < 2) {
    return Fail(check, Violation::kFirstRun, "the first run ends before index 2");
  }
  return true;
}

}  // namespace

// Also used by the table queries, so both report a missed end prime in the same words.
std::string MissedEndDetail(int64_t reached, int64_t endPrime) {
  return "its codes reach " + std::to_string(reached) + ", its prime field says " +
         std::to_string(endPrime);
}

TableCheck StartCheck(uint64_t fileBytes) {
  TableCheck check;
  const uint64_t records = fileBytes / kRecordBytes;
  // Zero leaves no remainder either, so the empty file has to be caught before the test for whole
  // records. A file of 700 bytes is two records and 188 bytes over, and fails that test.
  if (fileBytes == 0) {
    Fail(check, Violation::kAtLeastOneRecord, "the file is empty");
  } else if (fileBytes % kRecordBytes != 0) {
    Fail(check, Violation::kWholeRecords, "the file is " + std::to_string(fileBytes) + " bytes");
  } else if (records > kLargestField) {
    Fail(check, Violation::kTooManyRecords, "the file holds " + std::to_string(records));
  } else {
    check.records = static_cast<uint32_t>(records);
    check.sieve = StartSieve(BandBase(check.records) + kBandSize - 1 + kLongestRun);
  }
  return check;
}

// The pointer must lead to a whole record of kRecordBytes. Once a violation is noted, further
// calls change nothing and return false.
bool CheckNextRecord(TableCheck& check, const uint8_t* record) {
  if (check.result.violation != Violation::kNone) return false;
  ++check.number;
  const EndPoint end = DecodeEndPoint(record, check.number);
  // Equal fields fail too. Without this test the loop in WalkRun would not run at all, and the
  // record's codes would go unread.
  if (end.index <= check.index) {
    return Fail(check, Violation::kRising, "its index field " + std::to_string(end.index) +
                                               " does not exceed " + std::to_string(check.index));
  }
  return WalkRun(check, record + kGapFieldOffset, end.index) && CheckRunEnd(check, end);
}

// The totals are filled in only for a table without a violation.
CheckResult FinishCheck(TableCheck& check) {
  if (check.result.violation == Violation::kNone) {
    check.result.records = check.number;
    check.result.largestIndex = check.index;
    check.result.largestPrime = static_cast<uint32_t>(check.value);
  }
  return check.result;
}

CheckResult CheckTable(const std::vector<uint8_t>& bytes) {
  TableCheck check = StartCheck(bytes.size());
  for (uint32_t r = 0; r < check.records; ++r) {
    if (!CheckNextRecord(check, bytes.data() + size_t{r} * kRecordBytes)) break;
  }
  return FinishCheck(check);
}

namespace {

namespace files = platform::files;

// Feeds the records of an open regular file of the given length to the check.
FileCheck CheckRecords(files::Handle file, uint64_t length) {
  FileCheck checked;
  TableCheck check = StartCheck(length);
  std::vector<uint8_t> buffer(kRecordsPerRead * kRecordBytes);
  uint32_t left = check.records;
  int64_t offset = 0;
  while (left > 0 && check.result.violation == Violation::kNone) {
    // The last read may be shorter: 130 records are read as 64, 64 and 2.
    const size_t records = std::min<size_t>(left, kRecordsPerRead);
    files::Fault fault;
    const int64_t got = files::ReadAt(file, offset, buffer.data(), records * kRecordBytes, fault);
    // A short read is a refusal, not a violation, because the length was settled before reading
    // began. Only a negative count comes with a reason in fault.
    if (got != static_cast<int64_t>(records * kRecordBytes)) {
      checked.refused = FileRefusal::kCannotRead;
      checked.error = got < 0 ? fault.reason : EIO;  // a file cut short while it is read
      return checked;
    }
    for (size_t r = 0; r < records; ++r) {
      // This leaves the inner loop only; the outer one then ends because its condition sees the
      // violation.
      if (!CheckNextRecord(check, buffer.data() + r * kRecordBytes)) break;
    }
    offset += got;
    left -= static_cast<uint32_t>(records);
  }
  checked.result = FinishCheck(check);
  return checked;
}

}  // namespace

// Type and length are asked of the open handle, not of the path, so they belong to the very file
// that is read. The early returns hold no handle, and all later outcomes pass through Close.
FileCheck CheckTableFile(const char* path) {
  files::Fault fault;
  const files::Handle file = files::OpenForReading(path, fault);
  // The open refuses a folder (EISDIR), which is no table as a device or a FIFO is none.
  if (file == files::kNoFile && fault.reason == EISDIR) return {FileRefusal::kNotRegular, 0, {}};
  if (file == files::kNoFile) return {FileRefusal::kCannotOpen, fault.reason, {}};
  files::Status status;
  FileCheck checked;
  if (!files::StatusOf(file, status, fault)) {
    checked = {FileRefusal::kCannotRead, fault.reason, {}};
  } else if (!status.regular) {
    checked = {FileRefusal::kNotRegular, 0, {}};
  } else {
    checked = CheckRecords(file, static_cast<uint64_t>(status.length));
  }
  files::Close(file);
  return checked;
}

std::string DescribeRefusal(const FileCheck& check, const char* path) {
  const std::string shown = ShownArgument(path);
  switch (check.refused) {
    case FileRefusal::kNotRegular:
      return "refusing " + shown + ": it is not a regular file";
    case FileRefusal::kCannotOpen:
    case FileRefusal::kCannotRead:
      return "cannot read " + shown + ": " + std::strerror(check.error);
    case FileRefusal::kNone:
      break;
  }
  return "checked " + shown;
}

// The limits are written out as text here, so a change to the record size, the nibble count or the
// largest field must be repeated in these strings.
const char* RuleBroken(Violation violation) {
  switch (violation) {
    case Violation::kAtLeastOneRecord: return "a table holds at least one record";
    case Violation::kWholeRecords: return "a table is a whole number of 256-byte records";
    case Violation::kTooManyRecords: return "a table holds at most 16777215 records";
    case Violation::kRising: return "index fields rise from record to record";
    case Violation::kRunReachesEnd: return "a run's gap codes reach its record's end prime";
    case Violation::kCodesFit: return "a run's gap codes fit in its 500 nibbles";
    case Violation::kBand: return "an end prime lies in the band of its record number";
    case Violation::kFirstRun: return "the first run starts -1, 1, 3";
    case Violation::kNthPrime: return "index n holds the n-th prime";
    case Violation::kNone: break;
  }
  return "none";
}

std::string DescribeCheck(const CheckResult& result) {
  if (result.violation == Violation::kNone) {
    return "sound: " + std::to_string(result.records) + " records, largest index " +
           std::to_string(result.largestIndex) + ", largest prime " +
           std::to_string(result.largestPrime);
  }
  // Record 0 marks a violation found from the length alone, before a record was read.
  const std::string where = result.record == 0 ? "" : "record " + std::to_string(result.record) + ": ";
  return where + "breaks \"" + RuleBroken(result.violation) + "\": " + result.detail;
}
