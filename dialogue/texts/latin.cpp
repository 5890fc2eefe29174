/*
 * Defines the texts shown in code page 437, with the Greek written in Latin letters. They are
 * plain literals except the credit line, which takes its author and address from the build
 * settings. Its pieces are measured by TotalLength and copied by Join while compiling, and
 * CreditLine views the resulting array.
 */
#include "dialogue/texts/texts.h"

#include <array>
#include <cstddef>

#include "credit.h"

namespace {

template <size_t count>
constexpr size_t TotalLength(const std::array<std::string_view, count>& pieces) {
  size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  return length;
}

/// The pieces joined into one array of bytes; length is their total length.
template <size_t length, size_t count>
constexpr std::array<char, length> Join(const std::array<std::string_view, count>& pieces) {
  // The length must equal the pieces' sum: a smaller one would write past the array, a larger one
  // would leave zero bytes at the end.
  std::array<char, length> bytes{};
  size_t at = 0;
  for (std::string_view piece : pieces) {
    for (char byte : piece) bytes[at++] = byte;
  }
  return bytes;
}

// The name and the address come from the build settings (credit.h).
constexpr std::array<std::string_view, 8> kCreditPieces = {
    "            ", kCreditAuthorLatin, " ", "MauhmatikOs", " ", "(email: ", kCreditEmail, ")",
};
constexpr auto kCreditBytes = Join<TotalLength(kCreditPieces)>(kCreditPieces);
// At most 79 bytes pass, so the line ends before column 80, where the console wraps.
static_assert(kCreditBytes.size() < 80,
              "The credit line of primeseek must stay under 80 bytes: shorten PRIMESEEK_AUTHOR "
              "or PRIMESEEK_EMAIL");

}  // namespace

const int kTextCodePage = 437;

constinit const std::string_view InstructionLine1 =
    "ELLHNIKo ALFaBHTO: ABGDEZHUIKLMNJOPRSTYFXCV.                 OdhgIes:";
constinit const std::string_view InstructionLine2 =
    "Me thn entolH GWBASIC/S:256 fortVste th basic kai metA toYto to prOgramma";
constinit const std::string_view InstructionLine3 =
    "Exontas ston trExonta katAlogo to arxeIo PR.999 trEjte to prOgramma";
constinit const std::string_view InstructionLine4 =
    "EisAgontas to fysikO ariumO N>=2 ua pArete toys Oroys ths akoloyuIas tvn";
constinit const std::string_view InstructionLine5 =
    "prVtvn ariumVn poy Exoyn deIkth n>=N (kai antistrOfvs: EisAgontas ton";
constinit const std::string_view InstructionLine6 =
    "fysikO A, ua pArete toys prVtoys poy eInai >=A me to deIkth toys).";
// The length is passed explicitly because the joined array has no terminating zero.
constinit const std::string_view CreditLine(kCreditBytes.data(), kCreditBytes.size());

constinit const std::string_view EmptyAnswer = "";
// Nine columns a prime: with the eight of the index field, a row of eight primes takes 8 + 8 x 9 =
// 80.
constinit const std::string_view PrimeFieldFormat = "######## ";
constinit const std::string_view IndexFieldFormat = "####### ";
constinit const std::string_view PageHeading = "DEiKTHS";
constinit const std::string_view ContinuePrompt =
    "GIA SYNeXISH PAThSTE <ENTER>. GIA MENOy PAThSTE M <ENTER> ";
constinit const std::string_view NumberRangeMessage =
    "O ARIUMoS PRePEI NA EiNAI STO DIaSTHMA: [ 3 ,";
constinit const std::string_view NumberPrompt = "ARIUMoS=";
constinit const std::string_view RangeClose = "]";
constinit const std::string_view IndexRangeMessage =
    "O DEiKTHS NA EiNAI AKeRAIOS,STO DIaSTHMA: [ 2 ,";
constinit const std::string_view IndexPrompt = "DEiKTHS=";
constinit const std::string_view MenuLineNumber = "GIA EISAGVGh ARIUMOy PAThSTE 2";
// The second space makes up for DEiKTH being one letter shorter than ARIUMOy, so the digits line
// up.
constinit const std::string_view MenuLineIndex = "GIA EISAGVGh DEiKTH  PAThSTE 1";
constinit const std::string_view KeyNumber = "2";
constinit const std::string_view KeyIndex = "1";
