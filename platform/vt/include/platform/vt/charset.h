#pragma once
// How a terminal that does not take UTF-8 shows the code page, and which code each of
// its typed bytes stands for.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "codepage/codepage.h"

namespace vt {

struct TerminalCharset {
  std::array<std::string, 256> shown;  // the bytes that show each code; "?" where none can
  std::array<uint8_t, 256> face;       // one code for all the codes that show alike
  std::array<uint8_t, 256> typed;      // the code of each typed byte from 0x80 up; '?' none
};

using EncodeFunction = std::function<std::string(char32_t)>;
using DecodeFunction = std::function<char32_t(uint8_t)>;

/// The table of a character set given by its conversions: encode gives the bytes of a
/// character (empty: it has none), decode the character of one typed byte (0: none).
TerminalCharset CharsetFor(const CodePage& page, const EncodeFunction& encode,
                           const DecodeFunction& decode);

/// True when every Greek letter of the code page shows.
bool ShowsGreek(const TerminalCharset& charset, const CodePage& page);

/// True when every ASCII letter and digit of the code page shows as its own byte, as
/// the escape sequences around them take for granted.
bool ShowsAscii(const TerminalCharset& charset, const CodePage& page);

}  // namespace vt
