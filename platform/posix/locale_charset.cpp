#include "platform/posix/locale_charset.h"

#include <iconv.h>     // the conversions
#include <langinfo.h>  // the locale's character set
#include <strings.h>   // strcasecmp

#include <clocale>

#include "platform/vt/tty.h"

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

const std::string& LocaleCharset() {
  static const std::string charset = EnvironmentCharset();
  return charset;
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

namespace tty {

bool Utf8() {
  const std::string& charset = LocaleCharset();
  return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0;
}

std::string Charset() { return LocaleCharset(); }

std::string Encode(char32_t character) { return EncodeIn(LocaleCharset(), character); }

char32_t DecodeByte(uint8_t byte) { return DecodeByteIn(LocaleCharset(), byte); }

}  // namespace tty
