#pragma once
// The standard number form and field templates: pure text, no output.
#include <optional>
#include <string>
#include <string_view>

/// Sign character (blank or "-"), the digits, one blank. Nothing for infinity or NaN.
std::optional<std::string> FormatReal(double value);
/// The value through a template such as "######## ". Nothing for infinity or NaN.
std::optional<std::string> FormatField(std::string_view fieldTemplate, double value);
