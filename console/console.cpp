#include "console/console.h"

#include "console/charset.h"
#include "console/codepage.h"
#include "console/display.h"
#include "console/input.h"
#include "console/keyboard.h"
#include "console/terminal.h"
#include "console/tone.h"

namespace {

constexpr int kGreekCodePage = 737;

TerminalCharset& LocaleCharset() {
  static TerminalCharset charset;
  return charset;
}

}  // namespace

std::string StartConsole(int codePage) {
  const CodePage& page = CodePageFor(codePage);
  const bool utf8 = term::Utf8();
  if (!utf8) {
    LocaleCharset() = CharsetFor(page, term::Encode, term::DecodeByte);
    // The Greek texts are the program; shown as '?' they would say nothing.
    if (codePage == kGreekCodePage && !ShowsGreek(LocaleCharset(), page)) {
      return "the locale's character set " + term::Charset() +
             " cannot show Greek letters; use a UTF-8 locale, for example LANG=C.UTF-8";
    }
  }
  std::string why = term::Start();
  if (!why.empty()) return why;
  const TerminalCharset* charset = utf8 ? nullptr : &LocaleCharset();
  StartDisplay(page, utf8, charset, term::Blinks());
  StartKeyboard(page, utf8, charset);
  return {};
}

void ResetConsole() {
  WaitForTones();
  ResetDisplay();
  ResetKeyboard();
  ResetInput();
}
