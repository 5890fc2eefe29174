#include "tools/sieve.h"

#include <algorithm>

namespace {

// 32 Ki odd numbers per segment keep the marks within the first-level cache.
constexpr uint64_t kSegmentOdds = 32 * 1024;

std::vector<uint32_t> SmallOddPrimes(uint32_t limit) {
  std::vector<bool> composite(limit + 1, false);
  std::vector<uint32_t> primes;
  for (uint32_t n = 3; n <= limit; n += 2) {
    if (composite[n]) continue;
    primes.push_back(n);
    for (uint64_t multiple = uint64_t{n} * n; multiple <= limit; multiple += 2 * n) {
      composite[multiple] = true;
    }
  }
  return primes;
}

uint32_t SquareRootFloor(uint32_t n) {
  uint64_t root = 0;
  while ((root + 1) * (root + 1) <= n) ++root;
  return static_cast<uint32_t>(root);
}

// Marks the odd numbers low, low + 2, ... up to high (inclusive) and collects the primes among them.
void SieveSegment(PrimeSieve& sieve, uint64_t low, uint64_t high) {
  std::vector<uint8_t> composite((high - low) / 2 + 1, 0);
  for (uint32_t p : sieve.basePrimes) {
    uint64_t square = uint64_t{p} * p;
    if (square > high) break;
    uint64_t first = std::max(square, (low + p - 1) / p * p);
    if (first % 2 == 0) first += p;
    // Odd multiples are 2p apart: p places apart among the odd numbers.
    for (size_t i = (first - low) / 2; i < composite.size(); i += p) composite[i] = 1;
  }
  sieve.found.clear();
  sieve.next = 0;
  for (size_t i = 0; i < composite.size(); ++i) {
    if (!composite[i]) sieve.found.push_back(static_cast<uint32_t>(low + 2 * i));
  }
}

}  // namespace

PrimeSieve StartSieve(uint32_t limit) {
  PrimeSieve sieve;
  sieve.limit = limit;
  sieve.basePrimes = SmallOddPrimes(SquareRootFloor(limit));
  return sieve;
}

uint32_t NextPrime(PrimeSieve& sieve) {
  while (sieve.next == sieve.found.size()) {
    if (sieve.segmentLow > sieve.limit) return 0;
    uint64_t high = std::min<uint64_t>(sieve.segmentLow + 2 * (kSegmentOdds - 1), sieve.limit);
    SieveSegment(sieve, sieve.segmentLow, high);
    sieve.segmentLow += 2 * kSegmentOdds;
  }
  return sieve.found[sieve.next++];
}

bool IsPrime(uint32_t n) {
  if (n < 4) return n >= 2;
  if (n % 2 == 0) return false;
  for (uint64_t d = 3; d * d <= n; d += 2) {
    if (n % d == 0) return false;
  }
  return true;
}
