#include "console/numbers.h"

#include <algorithm>
#include <charconv>  // to_chars: the digits of a whole number
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

constexpr int kSignificantDigits = 16;

// A magnitude as d1.d2...d16 times ten to the power exponent, d1 not 0.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// Whole numbers from 1 to below 10^16 have at most 16 digits and need no rounding. Every
// number of the listing is one: this way they cost no float printing, and the program
// touches none of the C library's float printing code while it lists.
std::optional<Decimal> WholeDecimal(double magnitude) {
  if (magnitude < 1 || magnitude >= 1e16 || magnitude != std::floor(magnitude)) return {};
  char text[kSignificantDigits];
  auto end = std::to_chars(text, text + sizeof text, static_cast<uint64_t>(magnitude)).ptr;
  Decimal decimal;
  decimal.digits.assign(text, end);
  decimal.exponent = static_cast<int>(decimal.digits.size()) - 1;
  decimal.digits.resize(kSignificantDigits, '0');
  return decimal;
}

// glibc rounds "%.15e" on the exact binary value, halves to even, which is the rounding we want.
Decimal ToDecimal(double magnitude) {
  if (std::optional<Decimal> whole = WholeDecimal(magnitude)) return *whole;
  char text[32];
  std::snprintf(text, sizeof text, "%.*e", kSignificantDigits - 1, magnitude);
  std::string_view form(text);
  size_t e = form.find('e');
  Decimal decimal;
  decimal.digits = std::string(form.substr(0, 1)) + std::string(form.substr(2, e - 2));
  decimal.exponent = std::stoi(std::string(form.substr(e + 1)));
  return decimal;
}

std::string WithoutTrailingZeros(std::string digits) {
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

// Digits of the standard form: fixed for exponents -1 to 15, the exponent form elsewhere.
std::string StandardDigits(const Decimal& decimal) {
  const std::string& d = decimal.digits;
  int e = decimal.exponent;
  if (e >= 0 && e < kSignificantDigits) {
    std::string fraction = WithoutTrailingZeros(d.substr(e + 1));
    std::string digits = d.substr(0, e + 1);
    if (!fraction.empty()) digits.append(".").append(fraction);
    return digits;
  }
  if (e == -1) return std::string(".").append(WithoutTrailingZeros(d));
  std::string fraction = WithoutTrailingZeros(d.substr(1));
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%03d", e < 0 ? '-' : '+', std::abs(e));
  return d.substr(0, 1) + (fraction.empty() ? "" : "." + fraction) + exponent;
}

// Adds one to a string of decimal digits.
void Increment(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The standard form's digits written out in full and rounded to a whole number, halves up.
std::string RoundedWholeDigits(const Decimal& decimal) {
  const std::string& d = decimal.digits;
  int e = decimal.exponent;
  std::string whole = "0";
  char firstFraction = '0';
  if (e >= kSignificantDigits - 1) {
    whole = d + std::string(e - (kSignificantDigits - 1), '0');
  } else if (e >= 0) {
    whole = d.substr(0, e + 1);
    firstFraction = d[e + 1];
  } else if (e == -1) {
    firstFraction = d[0];
  }
  if (firstFraction >= '5') Increment(whole);
  return whole;
}

// Where the template's run of "#" starts and ends. A template without "#" has a run of no
// positions at its end, which no value fits. Plain loops: a template is a few characters.
std::pair<size_t, size_t> DigitRun(std::string_view fieldTemplate) {
  size_t runStart = 0;
  while (runStart < fieldTemplate.size() && fieldTemplate[runStart] != '#') ++runStart;
  size_t runEnd = runStart;
  while (runEnd < fieldTemplate.size() && fieldTemplate[runEnd] == '#') ++runEnd;
  return {runStart, runEnd};
}

}  // namespace

std::optional<std::string> FormatReal(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return " 0 ";
  std::string text(1, value < 0 ? '-' : ' ');
  return text.append(StandardDigits(ToDecimal(std::fabs(value)))).append(" ");
}

std::optional<std::string> FormatField(std::string_view fieldTemplate, double value) {
  if (!std::isfinite(value)) return std::nullopt;
  if (FieldText whole; FormatWholeField(fieldTemplate, value, whole)) {
    return std::string(whole.View());
  }
  const auto [runStart, runEnd] = DigitRun(fieldTemplate);
  size_t positions = runEnd - runStart;
  std::string number(value < 0 ? "-" : "");
  number.append(value == 0 ? std::string("0") : RoundedWholeDigits(ToDecimal(std::fabs(value))));
  std::string field;
  if (number.size() <= positions) {
    field = std::string(positions - number.size(), ' ') + number;
  } else {
    std::string standard = *FormatReal(value);
    field = std::string("%").append(standard[0] == ' ' ? standard.substr(1) : standard);
  }
  return std::string(fieldTemplate.substr(0, runStart)) + field +
         std::string(fieldTemplate.substr(runEnd));
}

bool FormatWholeField(std::string_view fieldTemplate, double value, FieldText& field) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < 1e16) || fieldTemplate.size() > field.bytes.size()) return false;
  // Below 10^16 a whole number converts both ways exactly, and nothing else does.
  auto rest = static_cast<uint64_t>(magnitude);
  if (static_cast<double>(rest) != magnitude) return false;
  const auto [runStart, runEnd] = DigitRun(fieldTemplate);
  char* bytes = field.bytes.data();
  std::copy(fieldTemplate.begin(), fieldTemplate.end(), bytes);
  // The digits from the last leftwards at the run's right end, the sign, then blanks.
  size_t at = runEnd;
  do {
    if (at == runStart) return false;
    bytes[--at] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) {
    if (at == runStart) return false;
    bytes[--at] = '-';
  }
  std::fill(bytes + runStart, bytes + at, ' ');
  field.size = fieldTemplate.size();
  return true;
}
