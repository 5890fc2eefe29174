// The table of a terminal's own character set: what each code shows as, which codes
// show alike, and which code each typed byte stands for.
#include "platform/vt/charset.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace vt;

namespace {

// A character set of one byte a character, with ASCII and a few Greek letters, and a
// character of three bytes.
const std::map<char32_t, std::string> kSmallGreek = {
    {U'Α', "\xC1"}, {U'Σ', "\xD3"}, {U'α', "\xE1"}, {U'ά', "\xDC"},
    {U'\u2591', "\xE2\x96\x91"}, {U'\u00B0', "\x85"},
};

std::string EncodeSmallGreek(char32_t character) {
  if (character < 0x80) return std::string(1, static_cast<char>(character));
  const auto found = kSmallGreek.find(character);
  return found == kSmallGreek.end() ? "" : found->second;
}

char32_t DecodeSmallGreek(uint8_t byte) {
  if (byte < 0x80) return byte;
  for (const auto& [character, bytes] : kSmallGreek) {
    if (bytes == std::string(1, static_cast<char>(byte))) return character;
  }
  return 0;
}

const TerminalCharset& SmallGreek() {
  static const TerminalCharset charset =
      CharsetFor(CodePageFor(737), EncodeSmallGreek, DecodeSmallGreek);
  return charset;
}

struct ShownCase {
  const char* what;
  uint8_t code;
  std::string shown;
  uint8_t face;
};

TEST(TerminalCharset, EachCodeShowsAsOneByteOrAsAQuestionMark) {
  const ShownCase cases[] = {
      {"a Greek capital", 0x80, "\xC1", 0x80},
      {"a Greek small letter with tonos", 0xE1, "\xDC", 0xE1},
      {"ASCII", 'A', "A", 'A'},
      {"a blank", ' ', " ", ' '},
      {"code 0, a blank", 0, " ", ' '},
      {"the no-break space, a blank", 0xFF, " ", ' '},
      {"a letter the set lacks", 0x81, "?", '?'},
      {"a control's PC glyph the set lacks", 0x01, "?", '?'},
      {"a glyph of three bytes, which may take two cells", 0xB0, "?", '?'},
      {"a glyph that would be a C1 control byte", 0xF8, "?", '?'},
  };
  for (const ShownCase& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(SmallGreek().shown[test.code], test.shown);
    EXPECT_EQ(SmallGreek().face[test.code], test.face);
  }
}

TEST(TerminalCharset, TypedBytesStandForTheirCodePageCodes) {
  EXPECT_EQ(SmallGreek().typed[0xC1], 0x80);  // Α
  EXPECT_EQ(SmallGreek().typed[0xDC], 0xE1);  // ά
  EXPECT_EQ(SmallGreek().typed[0xD3], 0x91);  // Σ
  EXPECT_EQ(SmallGreek().typed[0xB0], '?');   // no character
  EXPECT_EQ(SmallGreek().typed['x'], 'x');
}

TEST(TerminalCharset, GreekShowsOnlyWhereEveryGreekLetterDoes) {
  EXPECT_FALSE(ShowsGreek(SmallGreek(), CodePageFor(737)));
  const auto everyGreekLetter = [](char32_t character) {
    if (character < 0x80) return std::string(1, static_cast<char>(character));
    return character >= 0x0370 && character <= 0x03FF ? std::string("\xC1") : std::string();
  };
  const auto none = [](uint8_t) { return char32_t{0}; };
  EXPECT_TRUE(ShowsGreek(CharsetFor(CodePageFor(737), everyGreekLetter, none), CodePageFor(737)));
  // Code page 437 has Greek letters too (α, β, Γ ...), which ASCII lacks.
  EXPECT_FALSE(ShowsGreek(CharsetFor(CodePageFor(437), EncodeSmallGreek, none), CodePageFor(437)));
}

// ASCII but for one character, which shows as other bytes or not at all.
struct AsciiCase {
  const char* what;
  char32_t changed;
  std::string bytes;
  bool shows;
};

TEST(TerminalCharset, AsciiShowsWhereEveryLetterAndDigitIsItsOwnByte) {
  const AsciiCase cases[] = {
      {"ASCII", U'\0', "", true},
      {"a national variant without '['", U'[', "", true},
      {"EBCDIC's 'A'", U'A', "\xC1", false},
      {"a digit that is missing", U'7', "", false},
      {"a small letter that is missing", U'z', "", false},
  };
  const auto none = [](uint8_t) { return char32_t{0}; };
  for (const AsciiCase& test : cases) {
    SCOPED_TRACE(test.what);
    const auto encode = [&](char32_t character) {
      if (character == test.changed) return test.bytes;
      return character < 0x80 ? std::string(1, static_cast<char>(character)) : std::string();
    };
    for (const int page : {437, 737}) {
      const CodePage& codePage = CodePageFor(page);
      EXPECT_EQ(ShowsAscii(CharsetFor(codePage, encode, none), codePage), test.shows);
    }
  }
  const auto noConversion = [](char32_t) { return std::string(); };
  EXPECT_FALSE(ShowsAscii(CharsetFor(CodePageFor(437), noConversion, none), CodePageFor(437)));
}

}  // namespace
