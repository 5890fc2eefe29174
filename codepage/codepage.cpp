/*
 * Builds both 256-entry glyph tables while compiling, then answers lookups from them in either
 * direction: byte to UTF-8 text, and code point back to byte.
 */
#include "codepage/codepage.h"

#include "codepage/utf8.h"

namespace {

constexpr CodePage MakeCodePage(int number, const std::array<char32_t, 128>& upper) {
  CodePage page{number, {}};
  for (int byte = 0; byte < 32; ++byte) page.glyphs[byte] = kPcControlGlyphs[byte];
  for (int byte = 32; byte < 127; ++byte) page.glyphs[byte] = static_cast<char32_t>(byte);
  page.glyphs[127] = kPcDeleteGlyph;
  for (int byte = 128; byte < 256; ++byte) page.glyphs[byte] = upper[byte - 128];
  return page;
}

constexpr CodePage kCp437 = MakeCodePage(437, kCp437Upper);
constexpr CodePage kCp737 = MakeCodePage(737, kCp737Upper);

}  // namespace

// Any number other than 737 gets page 437; there is no error result.
const CodePage& CodePageFor(int number) { return number == 737 ? kCp737 : kCp437; }

std::string GlyphUtf8(const CodePage& page, uint8_t byte) {
  return utf8::Encoded(page.glyphs[byte]);
}

// Printable ASCII maps to itself without a search. The upper half is scanned upwards, so the
// lowest matching byte wins.
int ByteForCodePoint(const CodePage& page, char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<int>(codePoint);
  for (int byte = 128; byte < 256; ++byte) {
    if (page.glyphs[byte] == codePoint) return byte;
  }
  return -1;
}
