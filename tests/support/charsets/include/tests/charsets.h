#pragma once
// Character sets of terminals that do not take UTF-8, for the renderer's and the
// keyboard's tests.
#include <string>

#include "codepage/codepage.h"
#include "platform/vt/charset.h"

/// A terminal whose character set is the code page itself.
inline vt::TerminalCharset PageItself(const CodePage& page) {
  return vt::CharsetFor(
      page,
      [&page](char32_t character) {
        const int code = ByteForCodePoint(page, character);
        return code < 0 ? std::string() : std::string(1, static_cast<char>(code));
      },
      [&page](uint8_t byte) { return page.glyphs[byte]; });
}
