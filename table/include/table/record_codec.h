#pragma once
// The table's record format, both ways: 256-byte records of two 24-bit little-endian fields
// (the end point's index and prime) and a gap field of 500 nibbles, low nibble first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int kRecordBytes = 256;
inline constexpr int kGapBytes = 250;
inline constexpr int kGapNibbles = 2 * kGapBytes;
inline constexpr int kGapFieldOffset = 6;
inline constexpr int kLargestGap = 272;
/// A 24-bit field holds 0 to kLargestField; the index field rises strictly, so no table holds
/// more records than that.
inline constexpr uint32_t kLargestField = (1u << 24) - 1;
inline constexpr uint32_t kBandSize = 1u << 24;
inline constexpr uint32_t kLastRecordOfFirstBand = 2916;
inline constexpr uint32_t kLastRecordOfSecondBand = 5663;

uint32_t Decode24(uint8_t b0, uint8_t b1, uint8_t b2);

/// The base that record r's 24-bit prime field counts from: one band for each band
/// threshold that r lies above (r may be unrounded).
uint32_t BandBase(double record);

/// A record's end point: its index field, and its prime field plus the record's band base.
struct EndPoint {
  uint32_t index = 0;
  uint32_t prime = 0;
};
EndPoint DecodeEndPoint(const uint8_t* record, double recordNumber);

/// Nibble n (from 0) of a gap field.
int GapNibble(const uint8_t* gapField, int n);

enum class GapRead {
  kDecoded,
  kFirstNibbleOutside,   // the code would begin past the 500th nibble
  kSecondNibbleOutside,  // a two-nibble code begins in the 500th nibble
};

/// Decodes the gap code that begins at nibble n (from 0) and moves n past it.
GapRead DecodeGapCode(const uint8_t* gapField, int& n, int& gap);

/// The nibbles of an even gap's code from 2 to 272: one up to 16, two beyond.
int GapCodeLength(int gap);
void AppendGapCode(std::vector<uint8_t>& nibbles, int gap);
std::vector<uint8_t> GapCode(int gap);

/// The 256 bytes of a record: the two fields (their low 24 bits) and the nibbles.
std::array<uint8_t, kRecordBytes> EncodeRecord(uint32_t indexField, uint32_t primeField,
                                               const std::vector<uint8_t>& nibbles);
