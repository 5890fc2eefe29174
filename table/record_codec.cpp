/*
 * Converts table records between packed bytes and numbers. Reading adds a base chosen by record
 * number to the prime field, since 24 bits cannot hold the larger primes. Gap codes vary in
 * length, so they are decoded in sequence, with the caller's n carrying the position.
 */
#include "table/record_codec.h"

uint32_t Decode24(uint8_t b0, uint8_t b1, uint8_t b2) {
  return b0 + 256u * b1 + 65'536u * b2;
}

uint32_t BandBase(double record) {
  uint32_t base = 0;
  // Both tests can hold, and the bases add up: record 3000 gets 16,777,216, record 6000 gets
  // 33,554,432.
  if (record > kLastRecordOfFirstBand) base += kBandSize;
  if (record > kLastRecordOfSecondBand) base += kBandSize;
  return base;
}

EndPoint DecodeEndPoint(const uint8_t* record, double recordNumber) {
  return {Decode24(record[0], record[1], record[2]),
          Decode24(record[3], record[4], record[5]) + BandBase(recordNumber)};
}

int GapNibble(const uint8_t* gapField, int n) {
  const uint8_t byte = gapField[n / 2];
  return n % 2 == 0 ? byte & 0xF : byte >> 4;
}

GapRead DecodeGapCode(const uint8_t* gapField, int& n, int& gap) {
  if (n < 0 || n >= kGapNibbles) return GapRead::kFirstNibbleOutside;
  const int x = GapNibble(gapField, n++);
  if (x <= 7) {
    gap = 2 * x + 2;
    return GapRead::kDecoded;
  }
  // On this return n has already moved past the first nibble and gap is unchanged.
  if (n >= kGapNibbles) return GapRead::kSecondNibbleOutside;
  gap = 2 * x + 2 + 16 * GapNibble(gapField, n++);
  return GapRead::kDecoded;
}

int GapCodeLength(int gap) { return gap <= 16 ? 1 : 2; }

void AppendGapCode(std::vector<uint8_t>& nibbles, int gap) {
  if (GapCodeLength(gap) == 1) {
    nibbles.push_back(static_cast<uint8_t>((gap - 2) / 2));
    return;
  }
  // Gap 100 gives m = 41 and nibbles 9 and 5, which decode as 2 * 9 + 2 + 16 * 5.
  const int m = (gap - 18) / 2;
  nibbles.push_back(static_cast<uint8_t>(8 + m % 8));
  nibbles.push_back(static_cast<uint8_t>(m / 8));
}

std::vector<uint8_t> GapCode(int gap) {
  std::vector<uint8_t> code;
  AppendGapCode(code, gap);
  return code;
}

std::array<uint8_t, kRecordBytes> EncodeRecord(uint32_t indexField, uint32_t primeField,
                                               const std::vector<uint8_t>& nibbles) {
  std::array<uint8_t, kRecordBytes> bytes{};
  for (int i = 0; i < 3; ++i) {
    bytes[i] = static_cast<uint8_t>(indexField >> (8 * i));
    bytes[3 + i] = static_cast<uint8_t>(primeField >> (8 * i));
  }
  // Unused nibbles stay 0, which decodes as a gap of 2, so only the index field tells where a run
  // ends.
  for (std::size_t i = 0; i < nibbles.size() && i < kGapNibbles; ++i) {
    bytes[kGapFieldOffset + i / 2] |=
        static_cast<uint8_t>((nibbles[i] & 0xF) << (i % 2 == 0 ? 0 : 4));
  }
  return bytes;
}
