#pragma once
// Reading items from an input line: the number and text readers.
#include <cstddef>
#include <string>
#include <string_view>

/// The next numeric item from pos on; pos moves past it (and a comma). Never fails.
long double ReadNumber(std::string_view line, size_t& pos);
/// The next text item from pos on; pos moves past it (and a comma). Never fails.
std::string ReadText(std::string_view line, size_t& pos);

/// Stores in single or double precision, rounding to nearest; overflow: fatal error 6 at location.
float StoreSingle(long double value, int location);
double StoreDouble(long double value, int location);
