#pragma once
// A segmented sieve of Eratosthenes over the odd numbers, handing out primes one by one.
#include <cstddef>
#include <cstdint>
#include <vector>

/// Walks the odd primes from 3 up to a limit; only one segment is marked at a time.
struct PrimeSieve {
  uint32_t limit = 0;
  uint64_t segmentLow = 3;           // the odd number that the next segment starts with
  std::vector<uint32_t> basePrimes;  // odd primes up to the square root of the limit
  std::vector<uint32_t> found;       // the primes of the current segment
  size_t next = 0;                   // the next of them to hand out
};

PrimeSieve StartSieve(uint32_t limit);
/// The next odd prime up to the limit, or 0 when they are used up.
uint32_t NextPrime(PrimeSieve& sieve);

/// Trial division, for a few numbers beyond a table's end.
bool IsPrime(uint32_t n);
