#include "dialogue/texts/texts.h"

#include <array>
#include <cstddef>

#include "codepage/codepage.h"
#include "codepage/utf8.h"
#include "credit.h"

// The Greek texts are written here in UTF-8 and turned into code page 737 bytes while
// compiling; a character that the code page lacks stops the build.
static_assert(std::string_view("Δ") == "\xCE\x94", "the source must be compiled as UTF-8");

namespace {

// Never defined as constexpr: reaching one of these while converting fails the build,
// and the compiler's message names the reason.
void CharacterMissingFromCodePage737() {}
void MalformedUtf8() {}

/// Decodes the UTF-8 character at pos and moves pos past it.
consteval char32_t NextCodePoint(std::string_view text, size_t& pos) {
  const utf8::Decoded decoded = utf8::Decode(text.substr(pos));
  if (decoded.status != utf8::Status::kComplete) MalformedUtf8();
  pos += decoded.used;
  return decoded.point;
}

/// ASCII stays itself; everything else is looked up in the upper half of the code page.
consteval char Cp737Byte(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<char>(codePoint);
  for (size_t i = 0; i < kCp737Upper.size(); ++i) {
    if (kCp737Upper[i] == codePoint) return static_cast<char>(0x80 + i);
  }
  CharacterMissingFromCodePage737();
  return 0;
}

template <size_t count>
consteval size_t Cp737Length(const std::array<std::string_view, count>& pieces) {
  size_t length = 0;
  for (std::string_view piece : pieces) {
    for (size_t pos = 0; pos < piece.size(); ++length) NextCodePoint(piece, pos);
  }
  return length;
}

/// The UTF-8 pieces joined and converted; length is Cp737Length of the pieces.
template <size_t length, size_t count>
consteval std::array<char, length> ToCp737(const std::array<std::string_view, count>& pieces) {
  std::array<char, length> bytes{};
  size_t at = 0;
  for (std::string_view piece : pieces) {
    for (size_t pos = 0; pos < piece.size();) bytes[at++] = Cp737Byte(NextCodePoint(piece, pos));
  }
  return bytes;
}

/// A string literal as a template argument, so that its converted length can size the array.
template <size_t size>
struct Utf8Literal {
  char text[size]{};
  consteval Utf8Literal(const char (&literal)[size]) {
    for (size_t i = 0; i < size; ++i) text[i] = literal[i];
  }
  constexpr std::string_view View() const { return {text, size - 1}; }
};

template <Utf8Literal literal>
consteval auto Cp737() {
  constexpr std::array<std::string_view, 1> pieces = {literal.View()};
  return ToCp737<Cp737Length(pieces)>(pieces);
}

template <size_t length>
constexpr std::string_view View(const std::array<char, length>& bytes) {
  return {bytes.data(), length};
}

}  // namespace

static constexpr auto kInstructionLine1 = Cp737<"Οδηγίες:">();
static constexpr auto kInstructionLine2 = Cp737<
    "Με την εντολή GWBASIC/S:256 φορτώστε τη basic και μετά τούτο το πρόγραμμα">();
static constexpr auto kInstructionLine3 = Cp737<
    "Εχοντας στον τρέχοντα κατάλογο το αρχείο PR.999 τρέξτε το πρόγραμμα">();
static constexpr auto kInstructionLine4 = Cp737<
    "Εισάγοντας το φυσικό αριθμό Ν>=2 θα πάρετε τους όρους της ακολουθίας των">();
static constexpr auto kInstructionLine5 = Cp737<
    "πρώτων αριθμών που έχουν δείκτη ν>=Ν (και αντιστρόφως: Εισάγοντας τον">();
static constexpr auto kInstructionLine6 = Cp737<
    "φυσικό Α, θα πάρετε τους πρώτους που είναι >= Α με το δείκτη τους).">();

// The name and the address come from the build settings (credit.h).
static constexpr std::array<std::string_view, 8> kCreditPieces = {
    "             ", kCreditAuthorGreekUtf8, " ", "Μαθηματικός", " ", "(email: ", kCreditEmail, ")",
};
static constexpr auto kCreditLine = ToCp737<Cp737Length(kCreditPieces)>(kCreditPieces);
static_assert(kCreditLine.size() < 80,
              "The credit line of primeseek737 must stay under 80 bytes: shorten "
              "PRIMESEEK_AUTHOR_GREEK or PRIMESEEK_EMAIL");

static constexpr auto kPageHeading = Cp737<"ΔΕΙΚΤΗΣ">();
// The Y that ends the word for menu is the Latin letter.
static constexpr auto kContinuePrompt = Cp737<
    "ΓΙΑ ΣΥΝΕΧΙΣΗ ΠΑΤΗΣΤΕ <ENTER>. ΓΙΑ ΜΕΝΟY ΠΑΤΗΣΤΕ Μ <ENTER> ">();
static constexpr auto kNumberRangeMessage = Cp737<
    "Ο ΑΡΙΘΜΟΣ ΠΡΕΠΕΙ ΝΑ ΕΙΝΑΙ ΣΤΟ ΔΙΑΣΤΗΜΑ: [ 3 ,">();
static constexpr auto kNumberPrompt = Cp737<"ΑΡΙΘΜΟΣ=">();
// "EINAI AKEPAIO" is in Latin capitals, which look the same as the Greek ones.
static constexpr auto kIndexRangeMessage = Cp737<
    "Ο ΔΕΙΚΤΗΣ ΝΑ EINAI AKEPAIOΣ,ΣΤΟ ΔΙΑΣΤΗΜΑ: [ 2 ,">();
static constexpr auto kIndexPrompt = Cp737<"ΔΕΙΚΤΗΣ=">();
static constexpr auto kMenuLineNumber = Cp737<"ΓΙΑ ΕΙΣΑΓΩΓΗ ΑΡΙΘΜΟΥ ΠΑΤΗΣΤΕ 2">();
static constexpr auto kMenuLineIndex = Cp737<"ΓΙΑ ΕΙΣΑΓΩΓΗ ΔΕΙΚΤΗ  ΠΑΤΗΣΤΕ 1">();

const int kTextCodePage = 737;

constinit const std::string_view InstructionLine1 = View(kInstructionLine1);
constinit const std::string_view InstructionLine2 = View(kInstructionLine2);
constinit const std::string_view InstructionLine3 = View(kInstructionLine3);
constinit const std::string_view InstructionLine4 = View(kInstructionLine4);
constinit const std::string_view InstructionLine5 = View(kInstructionLine5);
constinit const std::string_view InstructionLine6 = View(kInstructionLine6);
constinit const std::string_view CreditLine = View(kCreditLine);

constinit const std::string_view EmptyAnswer = "";
constinit const std::string_view PrimeFieldFormat = "######## ";
constinit const std::string_view IndexFieldFormat = "####### ";
constinit const std::string_view PageHeading = View(kPageHeading);
constinit const std::string_view ContinuePrompt = View(kContinuePrompt);
constinit const std::string_view NumberRangeMessage = View(kNumberRangeMessage);
constinit const std::string_view NumberPrompt = View(kNumberPrompt);
constinit const std::string_view RangeClose = "]";
constinit const std::string_view IndexRangeMessage = View(kIndexRangeMessage);
constinit const std::string_view IndexPrompt = View(kIndexPrompt);
constinit const std::string_view MenuLineNumber = View(kMenuLineNumber);
constinit const std::string_view MenuLineIndex = View(kMenuLineIndex);
constinit const std::string_view KeyNumber = "2";
constinit const std::string_view KeyIndex = "1";
