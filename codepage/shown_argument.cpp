/*
 * Builds the message text in one pass from left to right: each turn takes a backslash, an ASCII
 * byte or a decoded UTF-8 sequence, and copies or escapes it whole.
 */
#include "codepage/shown_argument.h"

#include <cstdint>

#include "codepage/utf8.h"

namespace {

void AppendEscaped(std::string& shown, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (char c : bytes) {
    // A plain char may be signed; without the cast a byte such as 0xE9 could index outside
    // kDigits.
    const auto byte = static_cast<uint8_t>(c);
    shown += "\\x";
    shown += kDigits[byte >> 4];
    shown += kDigits[byte & 15];
  }
}

bool PrintableAscii(uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }

}  // namespace

std::string ShownArgument(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    if (byte == '\\' && at + 1 < bytes.size() && bytes[at + 1] == 'x') {
      AppendEscaped(shown, bytes.substr(at, 1));
      ++at;
      continue;
    }
    if (PrintableAscii(byte)) {
      shown += bytes[at++];
      continue;
    }
    // A character that is complete and no C1 control is shown; a control, or the bytes
    // that make no character, byte by byte.
    const utf8::Decoded decoded = utf8::Decode(bytes.substr(at));
    const std::string_view taken = bytes.substr(at, decoded.used);
    // U+0085 is complete but below 0xA0, so its bytes C2 85 become \xc2\x85. A DEL or C0 control
    // also decodes as complete and is escaped here.
    if (decoded.status == utf8::Status::kComplete && decoded.point >= 0xA0) {
      shown += taken;
    } else {
      AppendEscaped(shown, taken);
    }
    at += decoded.used;
  }
  return shown;
}
