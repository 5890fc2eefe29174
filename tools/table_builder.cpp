#include "tools/table_builder.h"

#include "tools/sieve.h"

namespace {

constexpr uint32_t kLastRecordOfFirstBand = 2916;
constexpr uint32_t kLastRecordOfSecondBand = 5663;

// The table being filled: finished records, the open record and the last point added.
struct Layout {
  std::vector<uint8_t> bytes;
  RecordFill fill;
  uint32_t index = 0;
  int64_t value = -1;
  uint32_t lastEndPrime = 0;
  std::string error;
};

uint32_t RecordsDone(const Layout& layout) {
  return static_cast<uint32_t>(layout.bytes.size() / kRecordBytes);
}

// Closes the open record at the last point added; its end prime must lie in its band.
void CloseRecord(Layout& layout) {
  uint32_t record = RecordsDone(layout) + 1;
  uint32_t endPrime = static_cast<uint32_t>(layout.value);
  uint32_t base = BandBase(record);
  // Greedy filling keeps every record but the last in its band; a short last record may not be.
  if (endPrime < base) {
    layout.error = "a table cannot end at " + std::to_string(endPrime) + ": record " +
                   std::to_string(record) + " must end at or above " + std::to_string(base) +
                   "; choose a limit whose largest prime is at most " +
                   std::to_string(layout.lastEndPrime) + " or at least " + std::to_string(base);
    return;
  }
  auto record256 = EncodeRecord(layout.index, endPrime - base, layout.fill.nibbles);
  layout.bytes.insert(layout.bytes.end(), record256.begin(), record256.end());
  layout.fill.nibbles.clear();
  layout.lastEndPrime = endPrime;
}

void AddPoint(Layout& layout, int64_t value) {
  int gap = static_cast<int>(value - layout.value);
  if (!TryAddGap(layout.fill, gap)) {
    CloseRecord(layout);
    TryAddGap(layout.fill, gap);
  }
  ++layout.index;
  layout.value = value;
}

}  // namespace

uint32_t BandBase(uint32_t record) {
  uint32_t base = 0;
  if (record > kLastRecordOfFirstBand) base += kBandSize;
  if (record > kLastRecordOfSecondBand) base += kBandSize;
  return base;
}

namespace {

size_t CodeLength(int gap) { return gap <= 16 ? 1 : 2; }

// Appends in place: a table's three million codes then cost no allocation each.
void AppendGapCode(std::vector<uint8_t>& nibbles, int gap) {
  if (CodeLength(gap) == 1) {
    nibbles.push_back(static_cast<uint8_t>((gap - 2) / 2));
    return;
  }
  int m = (gap - 18) / 2;
  nibbles.push_back(static_cast<uint8_t>(8 + m % 8));
  nibbles.push_back(static_cast<uint8_t>(m / 8));
}

}  // namespace

std::vector<uint8_t> GapCode(int gap) {
  std::vector<uint8_t> code;
  AppendGapCode(code, gap);
  return code;
}

bool TryAddGap(RecordFill& fill, int gap) {
  if (fill.nibbles.size() + CodeLength(gap) > kGapNibbles) return false;
  AppendGapCode(fill.nibbles, gap);
  return true;
}

std::array<uint8_t, kRecordBytes> EncodeRecord(uint32_t indexField, uint32_t primeField,
                                               const std::vector<uint8_t>& nibbles) {
  std::array<uint8_t, kRecordBytes> bytes{};
  for (int i = 0; i < 3; ++i) {
    bytes[i] = static_cast<uint8_t>(indexField >> (8 * i));
    bytes[3 + i] = static_cast<uint8_t>(primeField >> (8 * i));
  }
  for (size_t i = 0; i < nibbles.size() && i < kGapNibbles; ++i) {
    // Low nibble of a byte first, then its high nibble.
    bytes[6 + i / 2] |= static_cast<uint8_t>((nibbles[i] & 0xF) << (i % 2 == 0 ? 0 : 4));
  }
  return bytes;
}

BuiltTable BuildTable(uint32_t limit) {
  Layout layout;
  // The walk starts at -1; the placeholder 1 at index 1 leads to 3 at index 2.
  AddPoint(layout, 1);
  PrimeSieve sieve = StartSieve(limit);
  for (uint32_t prime = NextPrime(sieve); prime != 0 && layout.error.empty();
       prime = NextPrime(sieve)) {
    AddPoint(layout, prime);
  }
  if (layout.error.empty()) CloseRecord(layout);
  if (!layout.error.empty()) return {{}, layout.error};
  return {std::move(layout.bytes), ""};
}
