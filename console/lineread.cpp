#include "console/lineread.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

#include "console/ending.h"
#include "errors/errors.h"

namespace {

constexpr int kMaxMantissaDigits = 18;
constexpr int kMaxExponentDigitsValue = 324;
constexpr int kMaxEffectiveExponent = 306;
constexpr int kExactPowers = 27;  // 5^27 < 2^64, so 10^27 is exact in a 64-bit mantissa

static_assert(std::numeric_limits<long double>::digits >= 64,
              "the reader carries 18-digit mantissas and powers of ten up to 10^27 exactly");
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "an overflowing store is detected as a conversion to infinity");

constexpr std::array<long double, kExactPowers + 1> kPowersOfTen = [] {
  std::array<long double, kExactPowers + 1> powers{};
  long double power = 1;
  for (long double& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// The whole number of the mantissa's digits, with the point left out.
struct Mantissa {
  uint64_t value = 0;
  int digits = 0;
  int fractionDigits = 0;
};

// The end of the line reads as a character that continues nothing.
char Peek(std::string_view line, size_t pos) { return pos < line.size() ? line[pos] : '\0'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool TakeSign(std::string_view line, size_t& pos) {
  char c = Peek(line, pos);
  if (c == '+' || c == '-') ++pos;
  return c == '-';
}

void SkipBlanks(std::string_view line, size_t& pos) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\n')) ++pos;
}

// 0-9 and A=10 up to Z=35 in either case; 36 for anything else, a digit in no base.
int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  int upper = std::toupper(static_cast<unsigned char>(c));
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' + 10 : 36;
}

// The letter after "&"; any other character means base 8 and is left for the digits.
int TakeRadixBase(std::string_view line, size_t& pos) {
  switch (std::toupper(static_cast<unsigned char>(Peek(line, pos)))) {
    case 'H': ++pos; return 16;
    case 'O':
    case 'Q': ++pos; return 8;
    case 'B': ++pos; return 2;
    default: return 8;
  }
}

// After "&": an unsigned 16-bit number read as two's complement; no digit or too large gives 0.
long double ReadRadix(std::string_view line, size_t& pos) {
  int base = TakeRadixBase(line, pos);
  uint32_t value = 0;
  bool anyDigit = false;
  bool tooLarge = false;
  for (; DigitValue(Peek(line, pos)) < base; ++pos) {
    anyDigit = true;
    if (!tooLarge) value = value * base + DigitValue(line[pos]);
    tooLarge = tooLarge || value > 0xFFFF;
  }
  if (!anyDigit || tooLarge) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Every digit counts; past 18 the item is 0 anyway, so accumulation stops before uint64 overflows.
int TakeDigits(std::string_view line, size_t& pos, Mantissa& mantissa) {
  size_t start = pos;
  for (; IsDigit(Peek(line, pos)); ++pos) {
    if (mantissa.digits < kMaxMantissaDigits) mantissa.value = mantissa.value * 10 + (line[pos] - '0');
    ++mantissa.digits;
  }
  return static_cast<int>(pos - start);
}

Mantissa TakeMantissa(std::string_view line, size_t& pos) {
  Mantissa mantissa;
  TakeDigits(line, pos, mantissa);
  if (Peek(line, pos) == '.') {
    ++pos;
    mantissa.fractionDigits = TakeDigits(line, pos, mantissa);
  }
  return mantissa;
}

// The exponent after its letter; none when it has no digit or its running value passes 324.
std::optional<int> TakeExponent(std::string_view line, size_t& pos) {
  bool negative = TakeSign(line, pos);
  if (!IsDigit(Peek(line, pos))) return std::nullopt;
  int value = 0;
  bool tooLarge = false;
  for (; IsDigit(Peek(line, pos)); ++pos) {
    if (!tooLarge) value = value * 10 + (line[pos] - '0');
    tooLarge = tooLarge || value > kMaxExponentDigitsValue;
  }
  if (tooLarge) return std::nullopt;
  return negative ? -value : value;
}

long double Scale(uint64_t whole, int exponent) {
  if (std::abs(exponent) <= kExactPowers) {
    return exponent >= 0 ? whole * kPowersOfTen[exponent] : whole / kPowersOfTen[-exponent];
  }
  // Beyond 10^27 no power of ten is exact; strtold rounds the product correctly in one step.
  std::string text = std::to_string(whole) + "e" + std::to_string(exponent);
  return std::strtold(text.c_str(), nullptr);
}

long double ReadDecimal(std::string_view line, size_t& pos) {
  bool negative = TakeSign(line, pos);
  Mantissa mantissa = TakeMantissa(line, pos);
  int exponent = 0;
  int letter = std::toupper(static_cast<unsigned char>(Peek(line, pos)));
  if (letter == 'E' || letter == 'D') {
    ++pos;
    std::optional<int> taken = TakeExponent(line, pos);
    if (!taken) return 0;
    exponent = *taken;
  }
  if (mantissa.digits == 0 || mantissa.digits > kMaxMantissaDigits) return 0;
  int effective = exponent - mantissa.fractionDigits;
  if (std::abs(effective) > kMaxEffectiveExponent) return 0;
  long double value = Scale(mantissa.value, effective);
  return negative ? -value : value;
}

// A double-quoted item: up to the closing quote, or the end of the line when there is none.
std::string TakeQuoted(std::string_view line, size_t& pos) {
  size_t start = pos + 1;
  size_t close = line.find('"', start);
  size_t end = std::min(close, line.size());
  pos = close == std::string_view::npos ? end : close + 1;
  SkipBlanks(line, pos);
  return std::string(line.substr(start, end - start));
}

template <typename Real>
Real Store(long double value, int location) {
  Real stored = static_cast<Real>(value);
  if (std::isinf(stored)) FatalError(kErrorOverflow, location);
  return stored;
}

}  // namespace

long double ReadNumber(std::string_view line, size_t& pos) {
  SkipBlanks(line, pos);
  long double value = 0;
  if (Peek(line, pos) == '&') {
    ++pos;
    value = ReadRadix(line, pos);
  } else {
    value = ReadDecimal(line, pos);
  }
  SkipBlanks(line, pos);
  if (Peek(line, pos) == ',') ++pos;
  return value;
}

std::string ReadText(std::string_view line, size_t& pos) {
  SkipBlanks(line, pos);
  if (pos >= line.size()) return "";
  std::string text;
  if (line[pos] == '"') {
    text = TakeQuoted(line, pos);
  } else {
    size_t end = std::min(line.find(',', pos), line.size());
    text = std::string(line.substr(pos, end - pos));
    pos = end;
  }
  if (Peek(line, pos) == ',') ++pos;
  return text;
}

float StoreSingle(long double value, int location) { return Store<float>(value, location); }

double StoreDouble(long double value, int location) { return Store<double>(value, location); }
