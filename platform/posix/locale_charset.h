#pragma once
// The locale's character set and the conversions into and out of it. Part of the POSIX
// platform; the program itself stays in the "C" locale.
#include <cstdint>
#include <string>

namespace posix {

/// The character set of the locale that the environment names (LC_ALL, LC_CTYPE, LANG);
/// that of the "C" locale where it names none or one that does not exist.
std::string EnvironmentCharset();

/// The bytes of the character in the character set; empty where it has none.
std::string EncodeIn(const std::string& charset, char32_t character);

/// The character that one byte stands for on its own; 0 where it stands for none.
char32_t DecodeByteIn(const std::string& charset, uint8_t byte);

}  // namespace posix
