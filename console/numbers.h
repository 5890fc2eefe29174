#pragma once
// The standard number form and field templates.
#include <string>
#include <string_view>

/// Sign character (blank or "-"), the digits, one blank. Infinity or NaN: fatal error 6.
std::string FormatReal(double value);
/// The value through a template such as "######## ".
std::string FormatField(std::string_view fieldTemplate, double value);
/// CheckBreak, FormatReal, the line-fit rule on the whole text, WriteText.
void PrintReal(double value);
/// PrintText of FormatField.
void PrintField(std::string_view fieldTemplate, double value);
