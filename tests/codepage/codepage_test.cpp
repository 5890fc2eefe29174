/*
 * Checks code pages 437 and 737 in both directions: from a byte to its glyph and UTF-8 text, and
 * from a code point back to a byte. The fixed samples pin single table entries, while the loops
 * compare the tables only with themselves, so a wrong glyph that is still unique is caught only by
 * a sample. The directions are not symmetric: some bytes have a glyph that leads back to no byte.
 */
#include "codepage/codepage.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct GlyphCase {
  int page;
  uint8_t byte;
  char32_t codePoint;
  std::string utf8;
};

TEST(CodePage, Glyphs) {
  const GlyphCase cases[] = {
      {737, 0x80, 0x0391, "\xce\x91"},     {737, 0x91, 0x03A3, "\xce\xa3"},
      {737, 0xE0, 0x03C9, "\xcf\x89"},     {437, 0x82, 0x00E9, "\xc3\xa9"},
      {437, 0x01, 0x263A, "\xe2\x98\xba"}, {737, 0x01, 0x263A, "\xe2\x98\xba"},
      {437, 0x7F, 0x2302, "\xe2\x8c\x82"}, {437, 0x00, 0x0020, " "},
      {437, 'A', U'A', "A"},               {737, 0xFF, 0x00A0, "\xc2\xa0"},
  };
  for (const GlyphCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.page) + " byte " + std::to_string(test.byte));
    const CodePage& page = CodePageFor(test.page);
    EXPECT_EQ(page.number, test.page);
    EXPECT_EQ(page.glyphs[test.byte], test.codePoint);
    EXPECT_EQ(GlyphUtf8(page, test.byte), test.utf8);
  }
}

TEST(CodePage, ByteForCodePointRoundTrips) {
  for (const int number : {437, 737}) {
    SCOPED_TRACE(number);
    const CodePage& page = CodePageFor(number);
    // Stops before 0x7F, whose glyph 0x2302 has no way back to a byte.
    for (int byte = 0x20; byte < 0x7F; ++byte) {
      EXPECT_EQ(ByteForCodePoint(page, static_cast<char32_t>(byte)), byte);
    }
    // Holds only while no upper glyph repeats an earlier one of its page; 0xFF in page 737 is
    // U+00A0, distinct from the space at 0x20.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      EXPECT_EQ(ByteForCodePoint(page, page.glyphs[byte]), byte) << byte;
    }
  }
}

TEST(CodePage, ByteForCodePointOfAnAbsentCharacter) {
  const CodePage& cp437 = CodePageFor(437);
  const CodePage& cp737 = CodePageFor(737);
  EXPECT_EQ(ByteForCodePoint(cp437, 0x0391), -1);  // Greek capital alpha
  EXPECT_EQ(ByteForCodePoint(cp737, 0x00E9), -1);  // e acute
  EXPECT_EQ(ByteForCodePoint(cp437, 0x20AC), -1);  // euro sign
  // The control glyphs and code 127 are shown, never typed.
  EXPECT_EQ(ByteForCodePoint(cp437, 0x263A), -1);
  EXPECT_EQ(ByteForCodePoint(cp437, 0x2302), -1);
  EXPECT_EQ(ByteForCodePoint(cp437, 0x7F), -1);
  EXPECT_EQ(ByteForCodePoint(cp437, 0x0A), -1);
}

TEST(CodePage, Utf8OfEveryGlyphDecodesBack) {
  for (const int number : {437, 737}) {
    const CodePage& page = CodePageFor(number);
    for (int byte = 0; byte < 256; ++byte) {
      const std::string text = GlyphUtf8(page, static_cast<uint8_t>(byte));
      const char32_t glyph = page.glyphs[byte];
      // An assertion, since the decoding below reads text[1] and text[2] by this length.
      ASSERT_EQ(text.size(), glyph < 0x80 ? 1u : glyph < 0x800 ? 2u : 3u) << byte;
      char32_t point = 0;
      const auto lead = static_cast<uint8_t>(text[0]);
      if (text.size() == 1) {
        point = lead;
      } else if (text.size() == 2) {
        point = (lead & 0x1Fu) << 6 | (static_cast<uint8_t>(text[1]) & 0x3Fu);
      } else {
        // For E2 98 BA: 0x2000 | 0x600 | 0x3A = 0x263A.
        point = (lead & 0x0Fu) << 12 | (static_cast<uint8_t>(text[1]) & 0x3Fu) << 6 |
                (static_cast<uint8_t>(text[2]) & 0x3Fu);
      }
      EXPECT_EQ(point, glyph) << number << " byte " << byte;
    }
  }
}

}  // namespace
