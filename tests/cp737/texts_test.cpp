// primeseek737's texts: Greek letters as code page 737 bytes.
#include "dialogue/texts/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "codepage/codepage.h"
#include "credit.h"

namespace {

// Appends one code point as one, two or three UTF-8 bytes. The longest form reaches U+FFFF, so
// codePoint must lie below U+10000.
void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    // Δ is U+0394: its upper bits, 0x0E, give 0xCE and its low six, 0x14, give 0x94.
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
    // Where char is signed, byte 0x83 would be negative, count as below 0x80 and miss the table.
    // As unsigned char it picks entry 3, Δ.
    const auto code = static_cast<unsigned char>(byte);
    AppendUtf8(shown, code < 0x80 ? char32_t(code) : kCp737Upper[code - 0x80]);
  }
  return shown;
}

// length counts code page 737 bytes, one for each character on the screen, so it differs from the
// size of shown: the seven letters of PageHeading take 14 bytes in UTF-8.
struct Case {
  const char* role;
  std::string_view text;
  std::string_view shown;  // UTF-8
  size_t length;
};

const Case kCases[] = {
    {"InstructionLine1", InstructionLine1, "Οδηγίες:", 8},
    {"InstructionLine2", InstructionLine2,
     "Με την εντολή GWBASIC/S:256 φορτώστε τη basic και μετά τούτο το πρόγραμμα", 73},
    {"InstructionLine3", InstructionLine3,
     "Εχοντας στον τρέχοντα κατάλογο το αρχείο PR.999 τρέξτε το πρόγραμμα", 67},
    {"InstructionLine4", InstructionLine4,
     "Εισάγοντας το φυσικό αριθμό Ν>=2 θα πάρετε τους όρους της ακολουθίας των", 72},
    {"InstructionLine5", InstructionLine5,
     "πρώτων αριθμών που έχουν δείκτη ν>=Ν (και αντιστρόφως: Εισάγοντας τον", 69},
    {"InstructionLine6", InstructionLine6,
     "φυσικό Α, θα πάρετε τους πρώτους που είναι >= Α με το δείκτη τους).", 67},
    {"EmptyAnswer", EmptyAnswer, "", 0},
    {"PrimeFieldFormat", PrimeFieldFormat, "######## ", 9},
    {"IndexFieldFormat", IndexFieldFormat, "####### ", 8},
    {"PageHeading", PageHeading, "ΔΕΙΚΤΗΣ", 7},
    {"ContinuePrompt", ContinuePrompt,
     "ΓΙΑ ΣΥΝΕΧΙΣΗ ΠΑΤΗΣΤΕ <ENTER>. ΓΙΑ ΜΕΝΟY ΠΑΤΗΣΤΕ Μ <ENTER> ", 58},
    {"NumberRangeMessage", NumberRangeMessage, "Ο ΑΡΙΘΜΟΣ ΠΡΕΠΕΙ ΝΑ ΕΙΝΑΙ ΣΤΟ ΔΙΑΣΤΗΜΑ: [ 3 ,", 45},
    {"NumberPrompt", NumberPrompt, "ΑΡΙΘΜΟΣ=", 8},
    {"RangeClose", RangeClose, "]", 1},
    {"IndexRangeMessage", IndexRangeMessage, "Ο ΔΕΙΚΤΗΣ ΝΑ EINAI AKEPAIOΣ,ΣΤΟ ΔΙΑΣΤΗΜΑ: [ 2 ,",
     47},
    {"IndexPrompt", IndexPrompt, "ΔΕΙΚΤΗΣ=", 8},
    {"MenuLineNumber", MenuLineNumber, "ΓΙΑ ΕΙΣΑΓΩΓΗ ΑΡΙΘΜΟΥ ΠΑΤΗΣΤΕ 2", 30},
    {"MenuLineIndex", MenuLineIndex, "ΓΙΑ ΕΙΣΑΓΩΓΗ ΔΕΙΚΤΗ  ΠΑΤΗΣΤΕ 1", 30},
    {"KeyNumber", KeyNumber, "2", 1},
    {"KeyIndex", KeyIndex, "1", 1},
};

// The limit of 80 stands apart from the stated lengths: a text that grows along with its length in
// the list still fails once it reaches 80 bytes.
TEST(Cp737Texts, EveryEntryHasItsLengthAndShowsItsGreekText) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.role);
    EXPECT_EQ(c.text.size(), c.length);
    EXPECT_LT(c.text.size(), 80u);
    EXPECT_EQ(ShownAs(c.text), c.shown);
  }
}

// Compares raw bytes without the decoding table, so a mistake made alike in the table and in a
// text still shows. The offsets count bytes, which here equal characters.
TEST(Cp737Texts, NamedBytes) {
  EXPECT_EQ(PageHeading, "\x83\x84\x88\x89\x92\x86\x91");
  // Latin capitals EINAI and AKEPAIO, then the Greek capital sigma.
  EXPECT_EQ(IndexRangeMessage.substr(13, 15), "EINAI AKEPAIO\x91,");
  // The word for menu ends in the Latin Y; the key is named by the Greek capital mu.
  EXPECT_EQ(ContinuePrompt.substr(34, 5), "\x8B\x84\x8C\x8EY");
  EXPECT_EQ(ContinuePrompt.substr(48, 2), "\x8B ");
  // These names must be ASCII: a Greek look-alike letter would be a byte of 0x80 or more, and find
  // would miss it.
  EXPECT_NE(InstructionLine2.find("GWBASIC/S:256"), std::string_view::npos);
  EXPECT_NE(InstructionLine2.find(" basic "), std::string_view::npos);
  EXPECT_NE(InstructionLine3.find(" PR.999 "), std::string_view::npos);
}

TEST(Cp737Texts, CreditLineIsBuiltFromTheSettings) {
  // The settings are UTF-8 and CreditLine is code page 737, so the two can be compared whole only
  // after ShownAs.
  const std::string expected = std::string(13, ' ') + std::string(kCreditAuthorGreekUtf8) +
                               " Μαθηματικός (email: " + std::string(kCreditEmail) + ")";
  EXPECT_EQ(ShownAs(CreditLine), expected);
  EXPECT_EQ(CreditLine.find_first_not_of(' '), 13u);
  EXPECT_NE(CreditLine.find(std::string("(email: ") + std::string(kCreditEmail) + ")"),
            std::string_view::npos);
  // The indent, the fixed words and the closing bracket take 13 + 21 + 1 = 35 bytes, which leaves
  // at most 44 for the author and the email together.
  EXPECT_LT(CreditLine.size(), 80u);
}

TEST(Cp737Texts, ShownInCodePage737) { EXPECT_EQ(kTextCodePage, 737); }

}  // namespace
