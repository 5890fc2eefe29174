// Arbitrary input lines through the number and text readers and the checked stores.
// The whole input is one line. Plain decimal items are compared with strtold, radix
// items and text items with small reference readers written from the rules.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/lineread.h"
#include "tests/console_fixture.h"
#include "tests/fake_console.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(std::string_view line, size_t pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  return pos;
}

// The radix item after "&" at pos.
long double ReferenceRadix(std::string_view line, size_t pos) {
  int base = 8;
  const char letter = pos < line.size() ? line[pos] : '\0';
  if (letter == 'H' || letter == 'h') base = 16;
  if (letter == 'B' || letter == 'b') base = 2;
  if (base != 8 || letter == 'O' || letter == 'o' || letter == 'Q' || letter == 'q') ++pos;
  uint32_t value = 0;
  bool anyDigit = false;
  for (; pos < line.size(); ++pos) {
    const char c = line[pos];
    int digit = 99;
    if (IsDigit(c)) digit = c - '0';
    if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
    if (digit >= base) break;
    anyDigit = true;
    value = value * base + digit;
    if (value > 0xFFFF) return 0;
  }
  if (!anyDigit) return 0;
  return value >= 0x8000 ? static_cast<long double>(value) - 0x10000 : value;
}

// A decimal item of at most 18 digits with no exponent letter after it: its value as
// strtold reads the same characters. Nothing for any other item.
std::optional<long double> PlainDecimal(std::string_view line, size_t pos) {
  const size_t start = pos;
  if (pos < line.size() && (line[pos] == '+' || line[pos] == '-')) ++pos;
  int digits = 0;
  for (; pos < line.size() && IsDigit(line[pos]); ++pos) ++digits;
  if (pos < line.size() && line[pos] == '.') {
    for (++pos; pos < line.size() && IsDigit(line[pos]); ++pos) ++digits;
  }
  if (digits == 0 || digits > 18) return std::nullopt;
  if (pos < line.size() && std::string_view("EeDd").find(line[pos]) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string text(line.substr(start, pos - start));
  return std::strtold(text.c_str(), nullptr);
}

// Any decimal item that reads as non-zero: strtold of the same characters with the
// exponent letter D written as E.
long double DecimalByStrtold(std::string_view line, size_t pos) {
  std::string text(line.substr(pos));
  for (char& c : text) {
    if (c == 'D' || c == 'd') c = 'e';
  }
  return std::strtold(text.c_str(), nullptr);
}

void CheckNumber(std::string_view line) {
  size_t pos = 0;
  const long double value = ReadNumber(line, pos);
  Check(pos <= line.size() && std::isfinite(value));
  const size_t item = SkipBlanks(line, 0);
  if (item < line.size() && line[item] == '&') {
    Check(value == ReferenceRadix(line, item + 1));
    return;
  }
  if (const std::optional<long double> plain = PlainDecimal(line, item)) {
    Check(value == *plain);
  } else if (value != 0) {
    Check(value == DecimalByStrtold(line, item));
  }
}

std::string ReferenceText(std::string_view line, size_t& pos) {
  pos = SkipBlanks(line, pos);
  if (pos >= line.size()) return "";
  std::string text;
  if (line[pos] == '"') {
    const size_t close = line.find('"', pos + 1);
    const size_t end = close == std::string_view::npos ? line.size() : close;
    text = line.substr(pos + 1, end - pos - 1);
    pos = close == std::string_view::npos ? end : SkipBlanks(line, close + 1);
  } else {
    const size_t comma = line.find(',', pos);
    const size_t end = comma == std::string_view::npos ? line.size() : comma;
    text = line.substr(pos, end - pos);
    pos = end;
  }
  if (pos < line.size() && line[pos] == ',') ++pos;
  return text;
}

// Items read one after the other, as an input of several items would: the read
// position only moves forward, and a text item always moves it to its end.
void CheckItems(std::string_view line) {
  size_t pos = 0;
  size_t referencePos = 0;
  for (int item = 0; item < 8; ++item) {
    const size_t before = pos;
    if (item % 2 == 0) {
      ReadNumber(line, pos);
      referencePos = pos;
    } else {
      const std::string text = ReadText(line, pos);
      Check(text == ReferenceText(line, referencePos));
      Check(pos == referencePos);
    }
    Check(pos >= before && pos <= line.size());
  }
}

// The store is refused exactly when rounding to nearest gives a value beyond the
// type's largest: from the midpoint between the largest value and the next power of two.
template <typename Real, typename Store>
void CheckStore(long double value, Store store, long double overflowFrom) {
  bool ended = false;
  Real stored = 0;
  try {
    stored = store(value, 1);
  } catch (const fake::ProgramEnded&) {
    ended = true;
    FreshConsole();
  }
  Check(ended == (std::fabs(value) >= overflowFrom));
  if (!ended) Check(stored == static_cast<Real>(value));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FreshConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  CheckNumber(line);
  CheckItems(line);
  size_t pos = 0;
  const long double value = ReadNumber(line, pos);
  CheckStore<float>(value, StoreSingle, std::ldexp(2.0L, 127) - std::ldexp(1.0L, 103));
  CheckStore<double>(value, StoreDouble, std::ldexp(2.0L, 1023) - std::ldexp(1.0L, 970));
  return 0;
}
