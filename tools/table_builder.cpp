#include "tools/table_builder.h"

#include "table/record_codec.h"
#include "tools/sieve.h"

namespace {

// The table being filled: finished records, the open record and the last point added.
struct Layout {
  std::vector<uint8_t> bytes;
  RecordFill fill;
  uint32_t index = 0;
  int64_t value = -1;
  uint32_t lastEndPrime = 0;
  std::optional<LastRecordBelowItsBand> refused;
};

uint32_t RecordsDone(const Layout& layout) {
  return static_cast<uint32_t>(layout.bytes.size() / kRecordBytes);
}

// Closes the open record at the last point added; its end prime must lie in its band.
void CloseRecord(Layout& layout) {
  const uint32_t record = RecordsDone(layout) + 1;
  const auto endPrime = static_cast<uint32_t>(layout.value);
  const uint32_t base = BandBase(record);
  // Greedy filling keeps every record but the last in its band; a short last record may not be.
  if (endPrime < base) {
    layout.refused = LastRecordBelowItsBand{endPrime, record, base, layout.lastEndPrime};
    return;
  }
  const auto encoded = EncodeRecord(layout.index, endPrime - base, layout.fill.nibbles);
  layout.bytes.insert(layout.bytes.end(), encoded.begin(), encoded.end());
  layout.fill.nibbles.clear();
  layout.lastEndPrime = endPrime;
}

void AddPoint(Layout& layout, int64_t value) {
  const int gap = static_cast<int>(value - layout.value);
  if (!TryAddGap(layout.fill, gap)) {
    CloseRecord(layout);
    TryAddGap(layout.fill, gap);
  }
  ++layout.index;
  layout.value = value;
}

}  // namespace

bool TryAddGap(RecordFill& fill, int gap) {
  if (fill.nibbles.size() + GapCodeLength(gap) > kGapNibbles) return false;
  AppendGapCode(fill.nibbles, gap);
  return true;
}

BuiltTable BuildTable(uint32_t limit) {
  Layout layout;
  // The walk starts at -1; the placeholder 1 at index 1 leads to 3 at index 2.
  AddPoint(layout, 1);
  PrimeSieve sieve = StartSieve(limit);
  for (uint32_t prime = NextPrime(sieve); prime != 0 && !layout.refused;
       prime = NextPrime(sieve)) {
    AddPoint(layout, prime);
  }
  if (!layout.refused) CloseRecord(layout);
  if (layout.refused) return {{}, layout.refused};
  return {std::move(layout.bytes), std::nullopt};
}

std::string DescribeRefusal(const LastRecordBelowItsBand& refused) {
  return "a table cannot end at " + std::to_string(refused.endPrime) + ": record " +
         std::to_string(refused.record) + " must end at or above " +
         std::to_string(refused.bandBase) + "; choose a limit whose largest prime is at most " +
         std::to_string(refused.previousEnd) + " or at least " + std::to_string(refused.bandBase);
}
