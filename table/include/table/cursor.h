#pragma once
// Search and the prime cursor over the table.
#include "table/table.h"

/// Stands on the N-th prime (2 <= N <= LargestIndex).
void SeekIndex(Table& table, float n);
/// Stands on the first prime not below a (3 <= a <= LargestPrime).
void SeekNumber(Table& table, double a);
/// Moves to the next prime; false at the end of the table.
bool Advance(Table& table);
/// Gives up the position: the next Advance returns false.
void Finish(Table& table);
inline float CurrentIndex(const Table& table) { return table.CurrentIndex; }
inline double CurrentPrime(const Table& table) { return table.CurrentPrime; }
