#include "platform/posix/locale_charset.h"

#include <iconv.h>     // the conversions
#include <langinfo.h>  // the locale's character set
#include <strings.h>   // strcasecmp

#include <array>
#include <cctype>  // the locale's own byte classes
#include <clocale>

namespace posix {
namespace {

// UTF-32, least significant byte first, without a byte order mark.
constexpr const char* kCharacters = "UTF-32LE";

// Converts the bytes whole; empty when the conversion is unknown or any byte fails.
std::string Convert(const char* to, const char* from, std::string input) {
  const iconv_t conversion = iconv_open(to, from);
  if (conversion == reinterpret_cast<iconv_t>(-1)) return {};
  char output[32];
  char* in = input.data();
  char* out = output;
  size_t inLeft = input.size(), outLeft = sizeof output;
  const bool whole = iconv(conversion, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) &&
                     inLeft == 0 && iconv(conversion, nullptr, nullptr, &out, &outLeft) == 0;
  iconv_close(conversion);
  return whole ? std::string(output, static_cast<size_t>(out - output)) : std::string();
}

std::string LittleEndian(char32_t character) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(character >> shift);
  return bytes;
}

constexpr int kGreekCodePage = 737;

// iconv knows how to convert into the character set (its module may be missing).
bool ConversionKnown() {
  static const bool known = [] {
    const iconv_t conversion = iconv_open(LocaleCharset().c_str(), kCharacters);
    if (conversion == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(conversion);
    return true;
  }();
  return known;
}

// The classes and cases of each ASCII byte in the current locale.
std::array<int, 0x80> AsciiClasses() {
  std::array<int, 0x80> classes{};
  for (int byte = 0; byte < 0x80; ++byte) {
    classes[byte] = (isupper(byte) ? 1 : 0) | (islower(byte) ? 2 : 0) | (isalpha(byte) ? 4 : 0) |
                    (isdigit(byte) ? 8 : 0) | (ispunct(byte) ? 16 : 0) | (isspace(byte) ? 32 : 0) |
                    (isprint(byte) ? 64 : 0) | (toupper(byte) << 8) | (tolower(byte) << 16);
  }
  return classes;
}

// The locale's tables come with the locale and need no conversion module: a byte that
// they class and case as the "C" locale does stands for its ASCII character. An EBCDIC
// locale fails at the letters, a national variant of ASCII at the signs it replaces.
bool LocaleKeepsAscii(int byte) {
  static const std::array<bool, 0x80> kept = [] {
    const char* current = setlocale(LC_CTYPE, nullptr);
    const std::string previous = current != nullptr ? current : "C";
    setlocale(LC_CTYPE, "C");
    const std::array<int, 0x80> ascii = AsciiClasses();
    const bool named = setlocale(LC_CTYPE, "") != nullptr;
    const std::array<int, 0x80> classes = AsciiClasses();
    setlocale(LC_CTYPE, previous.c_str());
    std::array<bool, 0x80> same{};
    for (int each = 0; each < 0x80; ++each) same[each] = !named || classes[each] == ascii[each];
    return same;
  }();
  return kept[byte];
}

// Printable ASCII where iconv has no conversion for the locale's character set at all.
std::string AsciiWithoutConversion(char32_t character) {
  if (character < 0x20 || character > 0x7E || ConversionKnown()) return {};
  const int byte = static_cast<int>(character);
  return LocaleKeepsAscii(byte) ? std::string(1, static_cast<char>(byte)) : std::string();
}

}  // namespace

std::string EnvironmentCharset() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  if (setlocale(LC_CTYPE, "") == nullptr) setlocale(LC_CTYPE, "C");
  const std::string charset = nl_langinfo(CODESET);
  setlocale(LC_CTYPE, previous.c_str());
  return charset;
}

std::string EncodeIn(const std::string& charset, char32_t character) {
  return Convert(charset.c_str(), kCharacters, LittleEndian(character));
}

char32_t DecodeByteIn(const std::string& charset, uint8_t byte) {
  const std::string character =
      Convert(kCharacters, charset.c_str(), std::string(1, static_cast<char>(byte)));
  if (character.size() != 4) return 0;
  char32_t point = 0;
  for (int i = 3; i >= 0; --i) point = (point << 8) | static_cast<uint8_t>(character[i]);
  return point;
}

const std::string& LocaleCharset() {
  static const std::string charset = EnvironmentCharset();
  return charset;
}

bool LocaleIsUtf8() {
  const std::string& charset = LocaleCharset();
  return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0;
}

vt::TerminalCharset LocaleTerminalCharset(const CodePage& page) {
  const auto encode = [](char32_t character) {
    std::string bytes = EncodeIn(LocaleCharset(), character);
    return bytes.empty() ? AsciiWithoutConversion(character) : bytes;
  };
  const auto decode = [](uint8_t byte) { return DecodeByteIn(LocaleCharset(), byte); };
  return vt::CharsetFor(page, encode, decode);
}

std::string CharsetRefusal(const std::string& name, const vt::TerminalCharset& charset,
                           const CodePage& page) {
  const char* missing = nullptr;
  // The Greek texts are the program; shown as '?' they would say nothing.
  if (page.number == kGreekCodePage && !vt::ShowsGreek(charset, page)) {
    missing = "Greek letters";
  } else if (!vt::ShowsAscii(charset, page)) {
    missing = "ASCII";
  }
  if (missing == nullptr) return {};
  return "the locale's character set " + name + " cannot show " + missing +
         "; use a UTF-8 locale, for example LANG=C.UTF-8";
}

}  // namespace posix
