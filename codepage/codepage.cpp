#include "codepage/codepage.h"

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

const CodePage& CodePageFor(int number) { return number == 737 ? kCp737 : kCp437; }

std::string GlyphUtf8(const CodePage& page, uint8_t byte) {
  const char32_t point = page.glyphs[byte];
  std::string text;
  if (point < 0x80) {
    text += static_cast<char>(point);
  } else if (point < 0x800) {
    text += static_cast<char>(0xC0 | (point >> 6));
    text += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    // Every glyph of both pages lies in the Basic Multilingual Plane.
    text += static_cast<char>(0xE0 | (point >> 12));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  }
  return text;
}

int ByteForCodePoint(const CodePage& page, char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<int>(codePoint);
  for (int byte = 128; byte < 256; ++byte) {
    if (page.glyphs[byte] == codePoint) return byte;
  }
  return -1;
}
