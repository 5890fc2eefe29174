// The locale's character set and the conversions, on the machine's own iconv.
#include "platform/posix/locale_charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "codepage/codepage.h"

using namespace posix;

namespace {

struct EncodeCase {
  const char* charset;
  char32_t character;
  std::string bytes;
};

TEST(Charset, EncodesWhereTheCharacterSetHasTheCharacter) {
  const EncodeCase cases[] = {
      {"ISO-8859-7", U'α', "\xE1"},
      {"ISO-8859-7", U'Ώ', "\xBF"},
      {"ISO-8859-7", U'A', "A"},
      {"ISO-8859-7", U'\u2591', ""},  // no shades in it
      {"UTF-8", U'α', "\xCE\xB1"},
      {"UTF-8", U'\u2591', "\xE2\x96\x91"},
      {"ANSI_X3.4-1968", U'α', ""},
      {"ANSI_X3.4-1968", U'~', "~"},
      {"NO-SUCH-CHARSET", U'A', ""},
  };
  for (const EncodeCase& test : cases) {
    SCOPED_TRACE(std::string(test.charset) + " U+" + std::to_string(test.character));
    EXPECT_EQ(EncodeIn(test.charset, test.character), test.bytes);
  }
}

struct DecodeCase {
  const char* charset;
  uint8_t byte;
  char32_t character;
};

TEST(Charset, DecodesOnlyAByteThatIsACharacterOnItsOwn) {
  const DecodeCase cases[] = {
      {"ISO-8859-7", 0xE1, U'α'},
      {"ISO-8859-7", 0xDC, U'ά'},
      {"ISO-8859-7", 0xAE, 0},   // unassigned
      {"UTF-8", 0xCE, 0},        // the start of a longer sequence
      {"UTF-8", 'x', U'x'},
      {"ANSI_X3.4-1968", 0xE1, 0},
      {"NO-SUCH-CHARSET", 'x', 0},
  };
  for (const DecodeCase& test : cases) {
    SCOPED_TRACE(std::string(test.charset) + " " + std::to_string(test.byte));
    EXPECT_EQ(DecodeByteIn(test.charset, test.byte), test.character);
  }
}

// The code page's own table agrees with the machine's conversion from code page 737.
TEST(Charset, CodePage737AsTheMachineKnowsIt) {
  for (int byte = 0x80; byte < 0x100; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(DecodeByteIn("CP737", static_cast<uint8_t>(byte)), kCp737Upper[byte - 0x80]);
  }
}

struct LocaleCase {
  const char* lcAll;
  const char* charset;
};

TEST(Charset, TheEnvironmentsLocaleNamesItAndTheProgramStaysInC) {
  const LocaleCase cases[] = {
      {"C", "ANSI_X3.4-1968"},
      {"C.UTF-8", "UTF-8"},
      {"xx_YY.NOSUCH", "ANSI_X3.4-1968"},  // as the C library falls back
  };
  for (const LocaleCase& test : cases) {
    SCOPED_TRACE(test.lcAll);
    setenv("LC_ALL", test.lcAll, 1);
    EXPECT_EQ(EnvironmentCharset(), test.charset);
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
  }
  unsetenv("LC_ALL");
}

// The machine's own conversions into the named character set, as the locale would make them.
vt::TerminalCharset CharsetOf(const std::string& name, const CodePage& page) {
  return vt::CharsetFor(
      page, [&name](char32_t character) { return EncodeIn(name, character); },
      [&name](uint8_t byte) { return DecodeByteIn(name, byte); });
}

struct RefusalCase {
  const char* charset;
  int page;
  std::string refusal;
};

TEST(Charset, ACharacterSetThatCannotShowTheTextsIsRefusedWithTheRemedy) {
  const std::string remedy = "; use a UTF-8 locale, for example LANG=C.UTF-8";
  const RefusalCase cases[] = {
      {"ISO-8859-7", 737, ""},
      // Its capitals are bytes from 0x80 to 0x9F, which a terminal acts on as C1 controls.
      {"CP737", 737, "the locale's character set CP737 cannot show Greek letters" + remedy},
      {"ANSI_X3.4-1968", 737,
       "the locale's character set ANSI_X3.4-1968 cannot show Greek letters" + remedy},
      // The Latin texts need nothing but ASCII.
      {"ANSI_X3.4-1968", 437, ""},
      {"ISO-8859-7", 437, ""},
      {"EBCDIC-US", 437, "the locale's character set EBCDIC-US cannot show ASCII" + remedy},
      {"NO-SUCH-CHARSET", 437,
       "the locale's character set NO-SUCH-CHARSET cannot show ASCII" + remedy},
  };
  for (const RefusalCase& test : cases) {
    SCOPED_TRACE(std::string(test.charset) + " for " + std::to_string(test.page));
    const CodePage& page = CodePageFor(test.page);
    EXPECT_EQ(CharsetRefusal(test.charset, CharsetOf(test.charset, page), page), test.refusal);
  }
}

}  // namespace
