#pragma once
// The listing's row as the screen shows it: the index right-aligned in 7 columns, then up
// to eight primes in 8 columns each, every field followed by a blank.
#include <span>
#include <string>

/// A number right-aligned in the width, then a blank.
inline std::string ListingField(long value, int width) {
  const std::string digits = std::to_string(value);
  const size_t pad = digits.size() < size_t(width) ? size_t(width) - digits.size() : 0;
  return std::string(pad, ' ') + digits + " ";
}

inline std::string IndexField(long index) { return ListingField(index, 7); }
inline std::string PrimeField(long prime) { return ListingField(prime, 8); }

/// The row of these primes from the index on, without its trailing blanks, as a line of
/// the screen reads.
inline std::string ListingRow(long index, std::span<const long> primes) {
  std::string row = IndexField(index);
  for (long prime : primes) row += PrimeField(prime);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}
