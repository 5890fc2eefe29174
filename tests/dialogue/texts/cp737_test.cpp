// primeseek737's texts: Greek letters as code page 737 bytes.
#include "dialogue/texts/texts.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <iterator>
#include <string>
#include <string_view>

#include "codepage/codepage.h"
#include "credit.h"
#include "tests/texts_json.h"

namespace {

void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

/// What the screen shows for the bytes, as UTF-8.
std::string ShownAs(std::string_view bytes) {
  std::string shown;
  for (char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    AppendUtf8(shown, code < 0x80 ? char32_t(code) : kCp737Upper[code - 0x80]);
  }
  return shown;
}

/// The bytes read in code page 737 by the C library's converter, as UTF-8: a reading that
/// shares nothing with the programs' own table of the code page.
std::string ReadByIconv(std::string_view bytes) {
  const iconv_t converter = iconv_open("UTF-8", "CP737");
  if (converter == reinterpret_cast<iconv_t>(-1)) return "(no CP737 converter)";
  std::string in(bytes), out(4 * bytes.size() + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t left = in.size(), room = out.size();
  const size_t converted = iconv(converter, &from, &left, &to, &room);
  iconv_close(converter);
  if (converted == static_cast<size_t>(-1)) return "(not code page 737)";
  out.resize(out.size() - room);
  return out;
}

/// The characters of UTF-8 text past ASCII that are not Greek letters (U+0370 to U+03FF).
std::string NonGreekPastAscii(std::string_view utf8) {
  std::string found;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) continue;
    const bool greek = (lead == 0xCD && i + 1 < utf8.size() &&
                        static_cast<unsigned char>(utf8[i + 1]) >= 0xB0) || lead == 0xCE ||
                       lead == 0xCF;
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (!greek) found += std::string(utf8.substr(i, length)) + " ";
    i += length - 1;
  }
  return found;
}

struct Named {
  const char* name;
  std::string_view text;
};

// Every text of the set, by the names that the build's texts file uses.
const Named kTexts[] = {
    {"InstructionLine1", InstructionLine1},     {"InstructionLine2", InstructionLine2},
    {"InstructionLine3", InstructionLine3},     {"InstructionLine4", InstructionLine4},
    {"InstructionLine5", InstructionLine5},     {"InstructionLine6", InstructionLine6},
    {"CreditLine", CreditLine},                 {"EmptyAnswer", EmptyAnswer},
    {"PrimeFieldFormat", PrimeFieldFormat},     {"IndexFieldFormat", IndexFieldFormat},
    {"PageHeading", PageHeading},               {"ContinuePrompt", ContinuePrompt},
    {"NumberRangeMessage", NumberRangeMessage}, {"NumberPrompt", NumberPrompt},
    {"RangeClose", RangeClose},                 {"IndexRangeMessage", IndexRangeMessage},
    {"IndexPrompt", IndexPrompt},               {"MenuLineNumber", MenuLineNumber},
    {"MenuLineIndex", MenuLineIndex},           {"KeyNumber", KeyNumber},
    {"KeyIndex", KeyIndex},
};

TEST(Cp737Texts, TheBuildWroteOutEveryTextOfTheSet) {
  const TextsFile file = ReadTextsFile("cp737");
  EXPECT_EQ(file.codePage, kTextCodePage);
  EXPECT_EQ(file.texts.size(), std::size(kTexts));
  for (const Named& text : kTexts) {
    SCOPED_TRACE(text.name);
    EXPECT_EQ(file[text.name], text.text);
  }
}

// Each byte past ASCII is one Greek letter: the programs' table of the code page reads the
// bytes as the C library's converter does, and a character turned into more than one byte
// would read as box drawing or accents.
TEST(Cp737Texts, EveryTextShowsAsGreekLettersAndFitsOneLine) {
  const TextsFile file = ReadTextsFile("cp737");
  for (const auto& [name, bytes] : file.texts) {
    SCOPED_TRACE(name);
    const std::string shown = ReadByIconv(bytes);
    EXPECT_EQ(ShownAs(bytes), shown);
    EXPECT_EQ(NonGreekPastAscii(shown), "");
    EXPECT_LT(bytes.size(), 80u);
  }
}

TEST(Cp737Texts, NamedBytes) {
  EXPECT_EQ(PageHeading, "\x83\x84\x88\x89\x92\x86\x91");
  // Latin capitals EINAI and AKEPAIO, then the Greek capital sigma.
  EXPECT_EQ(IndexRangeMessage.substr(13, 15), "EINAI AKEPAIO\x91,");
  // The word for menu ends in the Latin Y; the key is named by the Greek capital mu.
  EXPECT_EQ(ContinuePrompt.substr(34, 5), "\x8B\x84\x8C\x8EY");
  EXPECT_EQ(ContinuePrompt.substr(48, 2), "\x8B ");
  EXPECT_NE(InstructionLine2.find("GWBASIC/S:256"), std::string_view::npos);
  EXPECT_NE(InstructionLine2.find(" basic "), std::string_view::npos);
  EXPECT_NE(InstructionLine3.find(" PR.999 "), std::string_view::npos);
}

TEST(Cp737Texts, CreditLineIsBuiltFromTheSettings) {
  const std::string expected = std::string(13, ' ') + std::string(kCreditAuthorGreekUtf8) +
                               " Μαθηματικός (email: " + std::string(kCreditEmail) + ")";
  EXPECT_EQ(ShownAs(CreditLine), expected);
  EXPECT_EQ(CreditLine.find_first_not_of(' '), 13u);
  EXPECT_NE(CreditLine.find(std::string("(email: ") + std::string(kCreditEmail) + ")"),
            std::string_view::npos);
  EXPECT_LT(CreditLine.size(), 80u);
}

TEST(Cp737Texts, ShownInCodePage737) { EXPECT_EQ(kTextCodePage, 737); }

}  // namespace
