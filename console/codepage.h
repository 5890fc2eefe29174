#pragma once
// The two code pages the programs show: 437 for primeseek, 737 for primeseek737.
// Codes 1-31 and 127 show as the usual PC glyphs; code 0 as a blank.
#include <array>
#include <cstdint>
#include <string>

struct CodePage {
  int number;                          // 437 or 737
  std::array<char32_t, 256> glyphs;    // the Unicode code point shown for each byte
};

const CodePage& CodePageFor(int number);

/// UTF-8 text of the glyph for a byte.
std::string GlyphUtf8(const CodePage& page, uint8_t byte);

/// The byte that shows this code point (printable ASCII and the upper half only), or -1.
int ByteForCodePoint(const CodePage& page, char32_t codePoint);
