#pragma once
#include "dialogue/dialogue.h"

inline constexpr int kPagePrimes = 176;
inline constexpr int kRowPrimes = 8;

/// Lists from the cursor's prime on (PageTopIndex set to CurrentIndex beforehand).
void ListPrimes(Dialogue& dialogue);
/// Shows the cursor's prime with its page break, heading and row start.
void ShowPrime(Dialogue& dialogue);
