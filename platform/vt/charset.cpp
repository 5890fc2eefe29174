#include "platform/vt/charset.h"

#include <map>
#include <string_view>

namespace vt {
namespace {

constexpr char32_t kNoBreakSpace = 0x00A0;

// Only a glyph of one byte keeps the layout: wider sequences may take two cells. A byte
// the terminal would act on (C0, DEL, C1) is no glyph at all.
bool OneCell(const std::string& bytes) {
  if (bytes.size() != 1) return false;
  const auto byte = static_cast<uint8_t>(bytes[0]);
  return byte >= 0x20 && (byte < 0x7F || byte >= 0xA0);
}

// What the PC shows where the character set has no such glyph; the no-break space,
// which some terminals drop, is a plain blank.
std::string Shown(char32_t glyph, const EncodeFunction& encode) {
  if (glyph == kNoBreakSpace) return " ";
  std::string bytes = encode(glyph);
  return OneCell(bytes) ? bytes : "?";
}

// One code for the codes that show alike: the first of them, the printable codes first,
// so that a blank is ' ' and a missing glyph '?'.
void FillFaces(TerminalCharset& charset) {
  std::map<std::string_view, uint8_t> firstShowing;
  for (int offset = 0; offset < 256; ++offset) {
    const auto candidate = static_cast<uint8_t>((0x20 + offset) & 0xFF);
    firstShowing.emplace(charset.shown[candidate], candidate);
  }
  for (int code = 0; code < 256; ++code) charset.face[code] = firstShowing[charset.shown[code]];
}

}  // namespace

TerminalCharset CharsetFor(const CodePage& page, const EncodeFunction& encode,
                           const DecodeFunction& decode) {
  TerminalCharset charset;
  for (int code = 0; code < 256; ++code) charset.shown[code] = Shown(page.glyphs[code], encode);
  FillFaces(charset);
  for (int byte = 0; byte < 256; ++byte) {
    charset.typed[byte] = static_cast<uint8_t>(byte);
    if (byte < 0x80) continue;
    const int code = ByteForCodePoint(page, decode(static_cast<uint8_t>(byte)));
    charset.typed[byte] = code < 0 ? '?' : static_cast<uint8_t>(code);
  }
  return charset;
}

bool ShowsGreek(const TerminalCharset& charset, const CodePage& page) {
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = page.glyphs[code];
    if (glyph >= 0x0370 && glyph <= 0x03FF && charset.shown[code] == "?") return false;
  }
  return true;
}

bool ShowsAscii(const TerminalCharset& charset, const CodePage& page) {
  for (int code = 0; code < 0x80; ++code) {
    const char32_t glyph = page.glyphs[code];
    const bool letterOrDigit = (glyph >= U'0' && glyph <= U'9') ||
                               (glyph >= U'A' && glyph <= U'Z') || (glyph >= U'a' && glyph <= U'z');
    if (letterOrDigit && charset.shown[code] != std::string(1, static_cast<char>(glyph))) {
      return false;
    }
  }
  return true;
}

}  // namespace vt
