#pragma once
// The standard number form and field templates: pure text, no output.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// A field made in place, with room for templates of up to 40 characters.
struct FieldText {
  std::array<char, 40> bytes{};
  size_t size = 0;
  std::string_view View() const { return {bytes.data(), size}; }
};

/// Sign character (blank or "-"), the digits, one blank. Nothing for infinity or NaN.
std::optional<std::string> FormatReal(double value);
/// The value through a template such as "######## ". Nothing for infinity or NaN.
std::optional<std::string> FormatField(std::string_view fieldTemplate, double value);
/// FormatField for a whole number below 10^16 whose digits fit the template's run,
/// as every field of the listing is, made with no string built; false for any other.
/// The listing's fast path: bench/README.md has the figure it saves.
bool FormatWholeField(std::string_view fieldTemplate, double value, FieldText& field);
