// The table of a terminal's own character set: what each code shows as, which codes
// show alike, and which code each typed byte stands for; and the Greek through the
// renderer and the key reader on such a terminal.
#include "platform/vt/charset.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/vt/key_reader.h"
#include "platform/vt/renderer.h"
#include "tests/render_steps.h"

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

// ISO-8859-7's Greek letters, as far as the cases need them.
const std::map<char32_t, uint8_t> kIsoGreekLetters = [] {
  std::map<char32_t, uint8_t> letters;
  for (char32_t capital = U'Α'; capital <= U'Ω'; ++capital) {
    letters[capital] = static_cast<uint8_t>(0xC1 + (capital - U'Α'));
  }
  for (char32_t small = U'α'; small <= U'ω'; ++small) {
    letters[small] = static_cast<uint8_t>(0xE1 + (small - U'α'));
  }
  for (const auto& [tonos, byte] : std::map<char32_t, uint8_t>{
           {U'Ά', 0xB6}, {U'Έ', 0xB8}, {U'Ή', 0xB9}, {U'Ί', 0xBA}, {U'Ό', 0xBC}, {U'Ύ', 0xBE},
           {U'Ώ', 0xBF}, {U'ΐ', 0xC0}, {U'Ϊ', 0xDA}, {U'Ϋ', 0xDB}, {U'ά', 0xDC}, {U'έ', 0xDD},
           {U'ή', 0xDE}, {U'ί', 0xDF}, {U'ΰ', 0xE0}, {U'ϊ', 0xFA}, {U'ϋ', 0xFB}, {U'ό', 0xFC},
           {U'ύ', 0xFD}, {U'ώ', 0xFE}}) {
    letters[tonos] = byte;
  }
  return letters;
}();

std::string EncodeIsoGreek(char32_t character) {
  if (character < 0x80) return std::string(1, static_cast<char>(character));
  const auto found = kIsoGreekLetters.find(character);
  return found == kIsoGreekLetters.end() ? "" : std::string(1, static_cast<char>(found->second));
}

char32_t DecodeIsoGreek(uint8_t byte) {
  if (byte < 0x80) return byte;
  for (const auto& [character, code] : kIsoGreekLetters) {
    if (code == byte) return character;
  }
  return 0;  // the dialytika with tonos, 0xB5, among them
}

TEST(TerminalCharset, TheGreekGoesOutAndComesInInTheTerminalsOwnBytes) {
  const CodePage& page = CodePageFor(737);
  const TerminalCharset charset = CharsetFor(page, EncodeIsoGreek, DecodeIsoGreek);
  Capabilities terminal;
  terminal.utf8 = false;
  terminal.charset = &charset;
  Renderer renderer;
  renderer.codePage = &page;
  renderer.terminal = terminal;
  Screen screen;
  ScreenClear(screen);
  Render(renderer, screen, false);
  ScreenWrite(screen, "\x83\x9B\xE1 \xB0");  // Δ δ ά and a shade that the set lacks
  EXPECT_EQ(Render(renderer, screen, false), "\xC4\xE4\xDC ?");

  KeyReader reader;
  reader.page = &page;
  reader.terminal = terminal;
  AddWholePiece(reader, "\xC4\xDC\xB5");  // Δ ά and a sign that 737 lacks
  std::string codes;
  for (const platform::Key& key : reader.keys) codes += static_cast<char>(key.ch);
  EXPECT_EQ(codes, "\x83\xE1?");
}

}  // namespace
