#pragma once
// UTF-8 both ways, for every layer that meets it: the glyphs sent to a terminal, the
// characters it types, the Greek texts written in the sources (converted while compiling).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utf8 {

/// The UTF-8 bytes of a code point up to U+10FFFF.
inline std::string Encoded(char32_t point) {
  std::string bytes;
  if (point < 0x80) {
    bytes += static_cast<char>(point);
  } else if (point < 0x800) {
    bytes += static_cast<char>(0xC0 | point >> 6);
  } else if (point < 0x10000) {
    bytes += static_cast<char>(0xE0 | point >> 12);
    bytes += static_cast<char>(0x80 | (point >> 6 & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | point >> 18);
    bytes += static_cast<char>(0x80 | (point >> 12 & 0x3F));
    bytes += static_cast<char>(0x80 | (point >> 6 & 0x3F));
  }
  if (point >= 0x80) bytes += static_cast<char>(0x80 | (point & 0x3F));
  return bytes;
}

enum class Status {
  kComplete,    // a whole character
  kUnfinished,  // the bytes end inside a character: more may come
  kMalformed,   // no character: a stray byte, an overlong form, a surrogate, beyond U+10FFFF
};

struct Decoded {
  Status status;
  char32_t point;  // when complete
  size_t used;     // the bytes that belong to it; a byte that broke it starts the next
};

namespace detail {

// The length of the sequence a lead byte starts, and the range its second byte must lie
// in (which rules out overlong forms, surrogates and code points above U+10FFFF).
struct Lead {
  size_t length;
  uint8_t low, high;
};

constexpr Lead LeadOf(uint8_t byte) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace detail

/// The character at the start of the bytes, which are not empty.
constexpr Decoded Decode(std::string_view bytes) {
  const auto first = static_cast<uint8_t>(bytes[0]);
  const detail::Lead lead = detail::LeadOf(first);
  if (lead.length == 0) return {Status::kMalformed, 0, 1};
  if (lead.length == 1) return {Status::kComplete, first, 1};
  char32_t point = first & (0x7F >> lead.length);
  for (size_t i = 1; i < lead.length; ++i) {
    if (i == bytes.size()) return {Status::kUnfinished, 0, i};
    const auto byte = static_cast<uint8_t>(bytes[i]);
    const uint8_t low = i == 1 ? lead.low : 0x80, high = i == 1 ? lead.high : 0xBF;
    if (byte < low || byte > high) return {Status::kMalformed, 0, i};
    point = (point << 6) | (byte & 0x3F);
  }
  return {Status::kComplete, point, lead.length};
}

}  // namespace utf8
