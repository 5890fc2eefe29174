// primeseek's texts: Greek in Latin letters, plain printable ASCII.
#include "dialogue/texts/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "credit.h"

namespace {

// One text of the set beside the bytes it must have; role only names the entry in a failure's
// trace.
struct Case {
  const char* role;
  std::string_view text;
  std::string_view expected;
  // Counted apart from the expected text, so a trailing blank dropped from both still fails:
  // "######## " is eight signs and one blank, 9 in all.
  size_t length;
};

// CreditLine is left out because its bytes depend on the settings in credit.h; the tests below
// check it on its own. A text added to the set needs an entry here, as nothing compares this table
// with the full set.
const Case kCases[] = {
    {"InstructionLine1", InstructionLine1,
     "ELLHNIKo ALFaBHTO: ABGDEZHUIKLMNJOPRSTYFXCV.                 OdhgIes:", 69},
    {"InstructionLine2", InstructionLine2,
     "Me thn entolH GWBASIC/S:256 fortVste th basic kai metA toYto to prOgramma", 73},
    {"InstructionLine3", InstructionLine3,
     "Exontas ston trExonta katAlogo to arxeIo PR.999 trEjte to prOgramma", 67},
    {"InstructionLine4", InstructionLine4,
     "EisAgontas to fysikO ariumO N>=2 ua pArete toys Oroys ths akoloyuIas tvn", 72},
    {"InstructionLine5", InstructionLine5,
     "prVtvn ariumVn poy Exoyn deIkth n>=N (kai antistrOfvs: EisAgontas ton", 69},
    {"InstructionLine6", InstructionLine6,
     "fysikO A, ua pArete toys prVtoys poy eInai >=A me to deIkth toys).", 66},
    {"EmptyAnswer", EmptyAnswer, "", 0},
    {"PrimeFieldFormat", PrimeFieldFormat, "######## ", 9},
    {"IndexFieldFormat", IndexFieldFormat, "####### ", 8},
    {"PageHeading", PageHeading, "DEiKTHS", 7},
    {"ContinuePrompt", ContinuePrompt,
     "GIA SYNeXISH PAThSTE <ENTER>. GIA MENOy PAThSTE M <ENTER> ", 58},
    {"NumberRangeMessage", NumberRangeMessage, "O ARIUMoS PRePEI NA EiNAI STO DIaSTHMA: [ 3 ,",
     45},
    {"NumberPrompt", NumberPrompt, "ARIUMoS=", 8},
    {"RangeClose", RangeClose, "]", 1},
    {"IndexRangeMessage", IndexRangeMessage,
     "O DEiKTHS NA EiNAI AKeRAIOS,STO DIaSTHMA: [ 2 ,", 47},
    {"IndexPrompt", IndexPrompt, "DEiKTHS=", 8},
    {"MenuLineNumber", MenuLineNumber, "GIA EISAGVGh ARIUMOy PAThSTE 2", 30},
    {"MenuLineIndex", MenuLineIndex, "GIA EISAGVGh DEiKTH  PAThSTE 1", 30},
    {"KeyNumber", KeyNumber, "2", 1},
    {"KeyIndex", KeyIndex, "1", 1},
};

TEST(LatinTexts, EveryEntryHasItsBytesAndLength) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.role);
    EXPECT_EQ(c.text.size(), c.length);
    EXPECT_EQ(c.text, c.expected);
  }
}

TEST(LatinTexts, EveryTextIsPrintableAsciiAndFitsOneLine) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.role);
    // A text of 80 characters would fill the screen line and wrap, leaving an extra empty line, so
    // 79 is the most allowed.
    EXPECT_LT(c.text.size(), 80u);
    // A byte past ASCII fails whether char is signed (negative, below the blank) or unsigned
    // (above the tilde). It is printed as a number because it may not be readable as a character.
    for (char byte : c.text) EXPECT_TRUE(byte >= ' ' && byte <= '~') << int(byte);
  }
  EXPECT_LT(CreditLine.size(), 80u);
  for (char byte : CreditLine) EXPECT_TRUE(byte >= ' ' && byte <= '~') << int(byte);
}

TEST(LatinTexts, CreditLineIsBuiltFromTheSettings) {
  const std::string expected = std::string(12, ' ') + std::string(kCreditAuthorLatin) +
                               " MauhmatikOs (email: " + std::string(kCreditEmail) + ")";
  EXPECT_EQ(CreditLine, expected);
  // Given the match above, this fails only if the author setting is empty or starts with a blank:
  // the first other character would then stand past column offset 12.
  EXPECT_EQ(CreditLine.find_first_not_of(' '), 12u);
}

TEST(LatinTexts, ShownInCodePage437) { EXPECT_EQ(kTextCodePage, 437); }

}  // namespace
