// Arguments and paths as the messages show them: the bytes a terminal would act on escaped,
// printable ASCII and valid UTF-8 of printable characters as they are.
#include "codepage/shown_argument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Compares the whole shown string, so each case checks both what is escaped and what is left
// alone. A rejected sequence has each of its bytes escaped separately: the surrogate ED A0 80
// gives three escapes, while the x after a lone CE stays readable.
TEST(ShownArgument, ControlsAndBrokenBytesAreEscapedAndTheRestStays) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string shown;
  };
  // A backslash is escaped only before an x: the typed text a\x1b would otherwise look the same as
  // an escaped ESC byte, while Windows paths keep theirs. The NUL case passes its length, 7,
  // because the string would end at the NUL without it. Literals such as "\x9b" "31m" are split
  // because a hex escape takes in every hex digit that follows.
  const Case cases[] = {
      {"printable ASCII", "PR.999 --limit=5 'x' ~", "PR.999 --limit=5 'x' ~"},
      {"nothing", "", ""},
      {"a title sequence", "\x1b]0;x\a", "\\x1b]0;x\\x07"},
      {"a colour sequence", "\x1b[31mred", "\\x1b[31mred"},
      {"tab, line end, NUL", std::string("a\tb\nc\0d", 7), "a\\x09b\\x0ac\\x00d"},
      {"DEL", "x\x7f", "x\\x7f"},
      {"a Windows path", "C:\\tables\\PR.999", "C:\\tables\\PR.999"},
      {"a backslash at the end", "tables\\", "tables\\"},
      {"a backslash before an x", "a\\x1b", "a\\x5cx1b"},
      {"Greek in UTF-8", "\xce\xa0\xce\xaf\xce\xbd\xce\xb1\xce\xba\xce\xb1\xcf\x82.999",
       "\xce\xa0\xce\xaf\xce\xbd\xce\xb1\xce\xba\xce\xb1\xcf\x82.999"},
      {"the euro sign and an emoji", "\xe2\x82\xac \xf0\x9f\x98\x80", "\xe2\x82\xac \xf0\x9f\x98\x80"},
      {"no-break space, the first after the C1 controls", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
      {"C1 control sequence introducer", "\xc2\x9b" "31m", "\\xc2\\x9b" "31m"},
      {"C1 next line", "\xc2\x85", "\\xc2\\x85"},
      {"a lone C1 byte", "\x9b" "31m", "\\x9b" "31m"},
      {"bytes that are no UTF-8", "\xff\xfe", "\\xff\\xfe"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"a character cut short at the end", "a\xce", "a\\xce"},
      {"a character broken by ASCII", "\xce" "x", "\\xce" "x"},
      {"a Latin-1 name", "caf\xe9.999", "caf\\xe9.999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownArgument(c.bytes), c.shown);
  }
}

}  // namespace
