#pragma once
// The locale's character set and the conversions into and out of it. Part of the POSIX
// platform; the program itself stays in the "C" locale.
#include <cstdint>
#include <string>

#include "codepage/codepage.h"
#include "platform/vt/charset.h"

namespace posix {

/// The character set of the locale that the environment names (LC_ALL, LC_CTYPE, LANG);
/// that of the "C" locale where it names none or one that does not exist.
std::string EnvironmentCharset();

/// The bytes of the character in the character set; empty where it has none.
std::string EncodeIn(const std::string& charset, char32_t character);

/// The character that one byte stands for on its own; 0 where it stands for none.
char32_t DecodeByteIn(const std::string& charset, uint8_t byte);

/// The environment's character set, read once: the terminal takes text in it.
const std::string& LocaleCharset();
/// True when that character set is UTF-8.
bool LocaleIsUtf8();

/// How the terminal shows the code page in the locale's character set, and which code each
/// typed byte stands for. Where iconv has no conversion for the character set at all, its
/// printable ASCII stands for itself as far as the locale's byte classes tell.
vt::TerminalCharset LocaleTerminalCharset(const CodePage& page);

/// Empty when the locale's character set, named `name`, shows what the code page's texts
/// need; otherwise why not, with the remedy, in one line.
std::string CharsetRefusal(const std::string& name, const vt::TerminalCharset& charset,
                           const CodePage& page);

}  // namespace posix
